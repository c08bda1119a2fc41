#!/usr/bin/env python3
"""Benchmarks codeglow against the cost of copying a file and against peer highlighters.

Builds a Release binary, makes its inputs from Debian's Free Pascal sources (fpc-source),
installs the peers from Debian where they are missing and it runs as root (enscript,
highlight, source-highlight, pygmentize), runs every case side by side several times and
prints one Markdown table of medians:

  1. large file: all .pas and .pp files of the corpus concatenated (Ctrl-Z dropped),
     codeglow with standard error to /dev/null against `cat FILE > OUT`;
  2. peers: the first 8 MB of that file converted to HTML by each peer and by codeglow;
  3. many files: every corpus file converted one process each, codeglow against the
     fastest peer of case 2;
  4. console: a 1,000,000-line file with the line counter on a pseudo-terminal
     (`script -qc`) against the same run with standard error to /dev/null;
  5. ConvertLine microbenchmarks (Google Benchmark);
  6. site: every corpus file published by codeglow-site on all cores against `cp -r` of
     the same files (the floor: reading and writing the same bytes), the re-run with
     nothing changed, peak memory and the size of the site; with --with-highlight also
     highlight's batch mode over the same tree, once per extension (about 6 minutes);
  7. scale (--scale N): N copies of that tree side by side published as one site, against
     one copy: time, peak memory and the ratio to `cp -r` of each (the site's cost must grow
     no faster than its tree);
  8. identifier links (--identifier-links): the site case's tree published with and without
     --identifier-links, each against `cp -r`; the re-runs with nothing changed and with one
     line inserted at the top of classesh.inc (and the files that one writes); the size of
     the pages and of the hover, references and lines data.

  bench/run_benchmarks.py [--runs N] [--quick] [--site-only] [--with-highlight] [--scale N]
                          [--identifier-links]
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build-bench")
WORK = os.path.join(BUILD, "inputs")
CORPUS_PACKAGE = "fpc-source-3.2.2"
SUFFIXES = (".pas", ".pp", ".inc", ".lpr", ".dpr")
SITE_SUFFIXES = (".pas", ".pp", ".p", ".inc", ".lpr", ".dpr", ".dpk")
SLICE_BYTES = 8_000_000
TOOL_PACKAGES = {"/usr/bin/time": "time", "script": "bsdutils"}
PEER_PACKAGES = {"enscript": "enscript", "highlight": "highlight",
                 "source-highlight": "source-highlight", "pygmentize": "python3-pygments"}


def sh(command, **kwargs):
    subprocess.run(command, check=True, **kwargs)


def build():
    sh(["cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release",
        "-DCODEGLOW_BUILD_BENCHMARKS=ON", "-DCODEGLOW_BUILD_TESTS=OFF"],
       stdout=subprocess.DEVNULL)
    sh(["cmake", "--build", BUILD, "--parallel"], stdout=subprocess.DEVNULL)
    return os.path.join(BUILD, "codeglow")


def corpus_top(files):
    return os.path.commonpath(files)


def corpus_files():
    listed = subprocess.run(["dpkg", "-L", CORPUS_PACKAGE], capture_output=True, text=True)
    if listed.returncode != 0:
        sys.exit(f"the corpus is missing: apt-get install {CORPUS_PACKAGE}")
    return sorted(p for p in listed.stdout.splitlines()
                  if p.lower().endswith(SUFFIXES) and os.path.isfile(p))


def make_inputs(files):
    os.makedirs(WORK, exist_ok=True)
    large = os.path.join(WORK, "large.pas")
    with open(large, "wb") as out:
        for path in files:
            if path.endswith((".pas", ".pp")):
                with open(path, "rb") as f:
                    out.write(f.read().replace(b"\x1a", b""))
    with open(large, "rb") as f:
        head = f.read(SLICE_BYTES)
    slice_path = os.path.join(WORK, "slice.pas")
    with open(slice_path, "wb") as f:
        f.write(head)
    million = os.path.join(WORK, "million.pas")
    with open(million, "wb") as f:
        f.write(b"  x := y + 1; { counter }\r\n" * 1_000_000)
    return large, slice_path, million


def find_peers():
    peers = {}
    wanted = {**TOOL_PACKAGES, **PEER_PACKAGES}
    missing = [name for name in wanted if not shutil.which(name)]
    if missing and os.geteuid() == 0:
        packages = [wanted[name] for name in missing]
        print(f"installing {' '.join(packages)}", file=sys.stderr)
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        subprocess.run(["apt-get", "install", "-y", "-q", *packages], env=env,
                       stdout=subprocess.DEVNULL)
    for name in PEER_PACKAGES:
        path = shutil.which(name)
        if path:
            peers[name] = path
        else:
            print(f"{name} is missing; its rows are left out", file=sys.stderr)
    return peers


def peer_command(name, path, source, page):
    return {
        "enscript": [path, "--quiet", "--color", "--language=html", "--highlight=pascal",
                     "-o", page, source],
        "highlight": [path, "-S", "pas", "-O", "html", "-i", source, "-o", page],
        "source-highlight": [path, "--src-lang=pascal", "--out-format=html", "-i", source,
                             "-o", page],
        "pygmentize": [path, "-l", "delphi", "-f", "html", "-o", page, source],
    }[name]


GNU_TIME = "/usr/bin/time"
PEAK_FILE = os.path.join(WORK, "peak-rss")


def spawn(command, stdout=None):
    """Starts command with standard error to /dev/null and standard output to stdout."""
    actions = [(os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, stdout or "/dev/null",
                os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
               (os.POSIX_SPAWN_OPEN, 2, "/dev/null", os.O_WRONLY, 0)]
    return os.posix_spawn(shutil.which(command[0]) or command[0], command, os.environ,
                          file_actions=actions)


def timed_with_cpu(command, stdout=None):
    """Wall seconds, peak resident set (KiB) and CPU seconds (user and system) of one run.
    They come from GNU time, whose child is the command alone: a child of this process
    would count this process's memory as its own."""
    start = time.perf_counter()
    _, status, _ = os.wait4(
        spawn([GNU_TIME, "-f", "%M %U %S", "-o", PEAK_FILE, *command], stdout), 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(command)}")
    with open(PEAK_FILE) as f:
        peak, user, system = f.read().split()[-3:]
    return seconds, int(peak), float(user) + float(system)


def timed(command, stdout=None):
    """Wall seconds and peak resident set (KiB) of one run."""
    seconds, peak, _ = timed_with_cpu(command, stdout)
    return seconds, peak


def timed_to_disk(command):
    """Wall seconds of one run and of the sync after it: the run's writes on the disk, not
    only in the page cache; and its CPU seconds."""
    seconds, peak, cpu = timed_with_cpu(command)
    start = time.perf_counter()
    sh(["sync"])
    return seconds, peak, cpu, seconds + time.perf_counter() - start


def medians(commands, runs):
    """Runs the commands in turn, runs times over, and returns each one's median seconds
    and median peak RSS."""
    times = {name: [] for name in commands}
    memory = {name: [] for name in commands}
    for _ in range(runs):
        for name, (command, stdout) in commands.items():
            seconds, rss = timed(command, stdout)
            times[name].append(seconds)
            memory[name].append(rss)
    return {name: (statistics.median(times[name]), statistics.median(memory[name]))
            for name in commands}


def many_files(command_for, files, page):
    start = time.perf_counter()
    for path in files:
        os.wait4(spawn(command_for(path, page)), 0)
    return (time.perf_counter() - start) / len(files)


def microbenchmarks(runs):
    binary = os.path.join(BUILD, "bench", "convert_line_benchmark")
    result = subprocess.run([binary, f"--benchmark_repetitions={runs}",
                             "--benchmark_report_aggregates_only=true",
                             "--benchmark_format=json"], capture_output=True, text=True,
                            check=True)
    rows = []
    for entry in json.loads(result.stdout)["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            rows.append((entry["run_name"], entry["real_time"], entry["time_unit"],
                         entry["bytes_per_second"] / 1e6))
    return rows


def tree_bytes(top):
    return sum(os.path.getsize(os.path.join(d, f)) for d, _, names in os.walk(top)
               for f in names)


def site_files():
    listed = subprocess.run(["dpkg", "-L", CORPUS_PACKAGE], capture_output=True, text=True)
    return sorted(p for p in listed.stdout.splitlines()
                  if p.lower().endswith(SITE_SUFFIXES) and os.path.isfile(p))


def site_tree(files):
    """A tree of exactly the files the site converts, so cp copies the same bytes."""
    top = corpus_top(files)
    tree = os.path.join(WORK, "tree")
    if not os.path.isdir(tree):
        for path in files:
            target = os.path.join(tree, os.path.relpath(path, top))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(path, target)
    return tree


def publish_medians(tree, runs, options=()):
    """Median seconds of cp -r of tree, of publishing it anew (with the site options given)
    and of the re-run, and the median peak RSS (KiB) of the first run and of the re-run."""
    site_program = os.path.join(BUILD, "codeglow-site")
    copy = os.path.join(WORK, "tree-copy")
    site = os.path.join(WORK, "site")
    times = {"cp": [], "site": [], "again": [], "cp_disk": [], "site_disk": [], "site_cpu": []}
    memory = {"site": [], "again": []}
    timed(["cp", "-r", tree, copy])  # warms the page cache
    for _ in range(runs):
        shutil.rmtree(copy, ignore_errors=True)
        sh(["sync"])
        seconds, _, _, to_disk = timed_to_disk(["cp", "-r", tree, copy])
        times["cp"].append(seconds)
        times["cp_disk"].append(to_disk)
        shutil.rmtree(copy, ignore_errors=True)
        shutil.rmtree(site, ignore_errors=True)
        sh(["sync"])
        seconds, rss, cpu, to_disk = timed_to_disk([site_program, "--quiet", *options, tree,
                                                     site])
        times["site"].append(seconds)
        times["site_disk"].append(to_disk)
        times["site_cpu"].append(cpu)
        memory["site"].append(rss)
        seconds, rss = timed([site_program, "--quiet", *options, tree, site])
        times["again"].append(seconds)
        memory["again"].append(rss)
    return ({name: statistics.median(values) for name, values in times.items()},
            {name: statistics.median(values) for name, values in memory.items()}, site)


def scale_case(runs, copies):
    """Rows of the scale case: copies of the site tree side by side against one copy."""
    one = site_tree(site_files())
    many = os.path.join(WORK, f"tree-x{copies}")
    if not os.path.isdir(many):
        for i in range(copies):
            shutil.copytree(one, os.path.join(many, f"copy{i}"))
    rows = []
    results = {}
    for label, tree in ((f"1 copy", one), (f"{copies} copies", many)):
        times, memory, site = publish_medians(tree, runs)
        shutil.rmtree(site, ignore_errors=True)
        results[label] = (times, memory)
        mb = tree_bytes(tree) / 1e6
        rows.append((f"scale, {label}", f"cp -r ({mb:.0f} MB)", f"{times['cp']:.3f} s",
                     f"{mb / times['cp']:.0f} MB/s", "1.0 (floor)", ""))
        rows.append((f"scale, {label}", "codeglow-site", f"{times['site']:.3f} s",
                     f"{mb / times['site']:.0f} MB/s", f"{times['site'] / times['cp']:.1f} x cp -r",
                     f"{memory['site'] / 1024:.1f} MiB"))
        rows.append((f"scale, {label}", "codeglow-site again", f"{times['again']:.3f} s", "",
                     "", f"{memory['again'] / 1024:.1f} MiB"))
        rows.append((f"scale, {label}", "cp -r, then sync", f"{times['cp_disk']:.3f} s", "", "", ""))
        rows.append((f"scale, {label}", "codeglow-site, then sync", f"{times['site_disk']:.3f} s",
                     "", f"{times['site_disk'] / times['cp_disk']:.1f} x cp -r", ""))
    (t1, m1), (tn, mn) = results["1 copy"], results[f"{copies} copies"]
    rows.append((f"scale, {copies} / 1", "codeglow-site", f"{tn['site'] / t1['site']:.1f} x time",
                 "", f"cp -r: {tn['cp'] / t1['cp']:.1f} x", f"{mn['site'] / m1['site']:.2f} x memory"))
    # The wall time of many copies waits for the disk's write-back, which one copy leaves to
    # the kernel after it ends: with the sync after each run both pay for their writes.
    rows.append((f"scale, {copies} / 1", "codeglow-site, with its sync",
                 f"{tn['site_disk'] / t1['site_disk']:.1f} x time", "",
                 f"cp -r: {tn['cp_disk'] / t1['cp_disk']:.1f} x", ""))
    rows.append((f"scale, {copies} / 1", "codeglow-site, CPU (user + system)",
                 f"{tn['site_cpu'] / t1['site_cpu']:.1f} x time", "",
                 f"{t1['site_cpu']:.1f} s and {tn['site_cpu']:.1f} s", ""))
    return rows


def site_case(runs, with_highlight):
    """Rows of the site case: the corpus published as a site against cp -r of its files."""
    files = site_files()
    tree = site_tree(files)
    mb = tree_bytes(tree) / 1e6
    times, memory, site = publish_medians(tree, runs)
    floor, first, again = times["cp"], times["site"], times["again"]
    site_mb = tree_bytes(site) / 1e6
    label = f"site, {len(files)} files"
    rows = [
        (label, f"cp -r ({mb:.0f} MB)", f"{floor:.3f} s", f"{mb / floor:.0f} MB/s",
         "1.0 (floor)", ""),
        (label, f"codeglow-site, {os.cpu_count()} jobs", f"{first:.3f} s",
         f"{mb / first:.0f} MB/s", f"{first / floor:.1f} x cp -r",
         f"{memory['site'] / 1024:.1f} MiB"),
        (label, "codeglow-site again, nothing changed", f"{again:.3f} s", "",
         f"{100 * again / first:.0f}% of the first run",
         f"{memory['again'] / 1024:.1f} MiB"),
        (label, "size of the site", f"{site_mb:.0f} MB", "", f"{site_mb / mb:.1f} x the sources",
         ""),
    ]
    highlight = shutil.which("highlight")
    if with_highlight and highlight:
        out = os.path.join(WORK, "highlight-site")
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        start = time.perf_counter()
        for suffix in sorted({os.path.splitext(p)[1].lower() for p in files}):
            subprocess.run([highlight, "-B", f"*{suffix}", "-S", "pas", "-O", "html", "-d", out,
                            "-l", "-a", "-C", "-I"], cwd=tree, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seconds = time.perf_counter() - start
        highlight_mb = tree_bytes(out) / 1e6
        rows.append((label, "highlight -B, once per extension", f"{seconds:.1f} s",
                     f"{mb / seconds:.1f} MB/s", f"{seconds / first:.0f} x codeglow-site", ""))
        rows.append((label, "size of highlight's output", f"{highlight_mb:.0f} MB", "",
                     f"{highlight_mb / site_mb:.1f} x ours", ""))
    return rows


def site_files_state(site):
    """Each file of the site with its modification time and size."""
    state = {}
    for top, _, names in os.walk(site):
        for name in names:
            path = os.path.join(top, name)
            info = os.stat(path)
            state[os.path.relpath(path, site)] = (info.st_mtime_ns, info.st_size)
    return state


def directory_mb(top):
    return tree_bytes(top) / 1e6 if os.path.isdir(top) else 0.0


def links_case(runs):
    """Rows of the identifier links case: the site case's tree published with and without
    --identifier-links, each against cp -r in the same run; the re-run with nothing changed;
    the re-run after one line is inserted at the top of classesh.inc, and the files it
    writes; the size of the pages and of each kind of data."""
    files = site_files()
    tree = site_tree(files)
    mb = tree_bytes(tree) / 1e6
    label = f"identifier links, {len(files)} files"
    plain, plain_memory, site = publish_medians(tree, runs)
    linked, linked_memory, site = publish_medians(tree, runs, ["--identifier-links"])
    rows = [
        (label, f"cp -r ({mb:.0f} MB)", f"{linked['cp']:.3f} s", f"{mb / linked['cp']:.0f} MB/s",
         "1.0 (floor)", ""),
        (label, "codeglow-site", f"{plain['site']:.3f} s", f"{mb / plain['site']:.0f} MB/s",
         f"{plain['site'] / plain['cp']:.1f} x cp -r", f"{plain_memory['site'] / 1024:.1f} MiB"),
        (label, "codeglow-site --identifier-links", f"{linked['site']:.3f} s",
         f"{mb / linked['site']:.0f} MB/s", f"{linked['site'] / linked['cp']:.1f} x cp -r",
         f"{linked_memory['site'] / 1024:.1f} MiB"),
        (label, "the same, CPU (user + system)", f"{linked['site_cpu']:.1f} s", "", "", ""),
        (label, "again, nothing changed", f"{linked['again']:.3f} s", "",
         f"{100 * linked['again'] / linked['site']:.0f}% of the first run",
         f"{linked_memory['again'] / 1024:.1f} MiB"),
    ]
    # The site publish_medians left holds the last run's pages: one line goes in, the tree
    # is published again, and the line comes out.
    source = os.path.join(tree, "rtl", "objpas", "classes", "classesh.inc")
    if os.path.isfile(source):
        with open(source, "rb") as f:
            text = f.read()
        before = site_files_state(site)
        try:
            with open(source, "wb") as f:
                f.write(b"{ one line more }\n" + text)
            seconds, rss = timed([os.path.join(BUILD, "codeglow-site"), "--quiet",
                                  "--identifier-links", tree, site])
        finally:
            with open(source, "wb") as f:
                f.write(text)
        after = site_files_state(site)
        written = sorted(path for path, state in after.items() if before.get(path) != state)
        pages = [path for path in written if not path.startswith("codeglow-xref")]
        rows.append((label, "again, one line inserted in classesh.inc", f"{seconds:.3f} s", "",
                     f"{len(written)} files written, {len(pages)} of them pages or indexes",
                     f"{rss / 1024:.1f} MiB"))
    xref = os.path.join(site, "codeglow-xref")
    hover = directory_mb(os.path.join(xref, "h"))
    references = directory_mb(os.path.join(xref, "r"))
    lines = directory_mb(os.path.join(xref, "t"))
    total = tree_bytes(site) / 1e6
    rows.append((label, "size of the site", f"{total:.0f} MB", "",
                 f"pages and indexes {total - hover - references - lines:.0f} MB, "
                 f"hover {hover:.0f} MB, references {references:.0f} MB, "
                 f"lines {lines:.0f} MB", ""))
    shutil.rmtree(site, ignore_errors=True)
    return rows


def print_case_alone(runs, make_rows, with_highlight=False):
    """Prints the rows of one case run alone, once what it needs is there: GNU time (and
    highlight, with_highlight), the corpus and the work folder."""
    if not shutil.which(GNU_TIME) or (with_highlight and not shutil.which("highlight")):
        find_peers()
    corpus_files()
    os.makedirs(WORK, exist_ok=True)
    print(f"Machine: {os.cpu_count()} cores; medians of {runs} runs\n")
    print_table(make_rows())


def print_table(rows):
    print("| Case | Tool | Median | Throughput | Ratio | Peak RSS |")
    print("|---|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5, help="runs per case (default 5)")
    parser.add_argument("--quick", action="store_true",
                        help="one run of the slow peers and of the many-files case")
    parser.add_argument("--site-only", action="store_true", help="only the site case")
    parser.add_argument("--with-highlight", action="store_true",
                        help="also highlight's batch mode in the site case (about 6 minutes)")
    parser.add_argument("--identifier-links", action="store_true",
                        help="only the site case with and without --identifier-links")
    parser.add_argument("--scale", type=int, metavar="N",
                        help="only the scale case: N copies of the site's tree against one")
    options = parser.parse_args()

    program = build()
    if options.scale:
        print_case_alone(options.runs, lambda: scale_case(options.runs, options.scale))
        return
    if options.identifier_links:
        print_case_alone(options.runs, lambda: links_case(options.runs))
        return
    if options.site_only:
        print_case_alone(options.runs, lambda: site_case(options.runs, options.with_highlight),
                         options.with_highlight)
        return
    files = corpus_files()
    large, slice_path, million = make_inputs(files)
    peers = find_peers()
    if not shutil.which(GNU_TIME):
        sys.exit("GNU time is missing: apt-get install time")
    page = os.path.join(WORK, "page.htm")
    rows = []
    mb = os.path.getsize(large) / 1e6

    large_results = medians({"cat": (["cat", large], page),
                             "codeglow": ([program, large, page], None)}, options.runs)
    floor, _ = large_results["cat"]
    ours, rss = large_results["codeglow"]
    rows.append(("large file", f"cat ({mb:.0f} MB)", f"{floor:.3f} s", f"{mb / floor:.0f} MB/s",
                 "1.0 (floor)", f"{large_results['cat'][1] / 1024:.1f} MiB"))
    rows.append(("large file", "codeglow", f"{ours:.3f} s", f"{mb / ours:.0f} MB/s",
                 f"{ours / floor:.1f} x cat", f"{rss / 1024:.1f} MiB"))

    slice_mb = SLICE_BYTES / 1e6
    commands = {"codeglow": ([program, slice_path, page], None)}
    for name, path in peers.items():
        commands[name] = (peer_command(name, path, slice_path, page), None)
    peer_runs = 1 if options.quick else max(3, options.runs // 2)
    slice_results = medians(commands, peer_runs)
    ours_slice, ours_rss = slice_results.pop("codeglow")
    rows.append(("8 MB slice", "codeglow", f"{ours_slice:.3f} s",
                 f"{slice_mb / ours_slice:.0f} MB/s", "1.0", f"{ours_rss / 1024:.1f} MiB"))
    for name, (seconds, peer_rss) in sorted(slice_results.items(), key=lambda kv: kv[1][0]):
        rows.append(("8 MB slice", name, f"{seconds:.3f} s", f"{slice_mb / seconds:.1f} MB/s",
                     f"{seconds / ours_slice:.0f} x ours", f"{peer_rss / 1024:.1f} MiB"))

    many_runs = 1 if options.quick else 3
    ours_each = statistics.median(
        many_files(lambda src, out: [program, src, out], files, page) for _ in range(many_runs))
    rows.append((f"{len(files)} files", "codeglow, one process each",
                 f"{ours_each * 1000:.2f} ms/file", "", "1.0", ""))
    if slice_results:
        fastest = min(slice_results, key=lambda name: slice_results[name][0])
        peer_each = statistics.median(
            many_files(lambda src, out: peer_command(fastest, peers[fastest], src, out), files,
                       page) for _ in range(many_runs))
        rows.append((f"{len(files)} files", f"{fastest}, one process each",
                     f"{peer_each * 1000:.2f} ms/file", "", f"{peer_each / ours_each:.1f} x ours",
                     ""))

    if shutil.which("script"):
        quoted = f"'{program}' '{million}' '{page}'"
        console = medians({
            "pty": (["script", "-qc", quoted, "/dev/null"], None),
            "null": (["script", "-qc", quoted + " 2>/dev/null", "/dev/null"], None)},
            options.runs)
        on_pty, _ = console["pty"]
        to_null, _ = console["null"]
        rows.append(("1,000,000 lines", "counter on a pseudo-terminal", f"{on_pty:.3f} s", "",
                     f"{(on_pty - to_null) * 1000:+.0f} ms ({on_pty / to_null:.2f} x)", ""))
        rows.append(("1,000,000 lines", "standard error to /dev/null", f"{to_null:.3f} s", "",
                     "", ""))

    for name, value, unit, mbps in microbenchmarks(options.runs):
        rows.append(("ConvertLine", name, f"{value:.0f} {unit}", f"{mbps:.0f} MB/s", "", ""))
    rows.extend(site_case(options.runs, options.with_highlight))

    print(f"Machine: {os.cpu_count()} cores; medians of {options.runs} runs "
          f"({peer_runs} for the 8 MB slice, {many_runs} for many files)\n")
    print_table(rows)


if __name__ == "__main__":
    main()
