#include "site/site_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/build_info.h"
#include "common/page_writer.h"
#include "common/platform.h"
#include "site/manifest.h"
#include "site/progress.h"
#include "site/site_files.h"
#include "site/site_index.h"
#include "site/site_page.h"
#include "site/site_paths.h"
#include "site/source_decoding.h"
#include "site/source_tree.h"
#include "site/stylesheet.h"

namespace codeglow::site {

namespace {

constexpr int kSomethingFailed = 1;
constexpr int kRefused = 2;
constexpr int kUserBreak = 255;
constexpr std::string_view kPageSuffix = ".html";
constexpr std::string_view kIndexName = "index.html";

enum class Outcome { Unchanged, ToWrite, Written, Failed };

// One source of the tree and what became of its page.
struct SiteFile {
    SourceFile source{};
    Outcome outcome = Outcome::ToWrite;
    std::uint64_t lines = 0;
    std::string encoding{};
    std::string problem{};
};

// What one run knows and decides.
struct Run {
    const SiteOptions& options;
    std::string siteName{};
    std::string optionsKey{};
    Manifest old{};
    std::string oldManifestText{};
    std::vector<SiteFile> files{};
    Progress progress{};
    std::uint64_t removed = 0;
    std::uint64_t failures = 0;
    std::set<std::string> touchedDirectories{};  ///< where files were removed
    std::vector<std::string> listed{};  ///< the files besides pages that the manifest lists
    std::set<std::string> foreign{};    ///< files the site would write but did not make
};

std::string InOutput(const Run& run, std::string_view path) {
    return run.options.outputDir + "/" + std::string(path);
}

std::string InSource(const Run& run, std::string_view path) {
    return run.options.sourceDir + "/" + std::string(path);
}

std::string PageOf(std::string_view source) {
    return std::string(source) + std::string(kPageSuffix);
}

std::string IndexOf(std::string_view directory) {
    return JoinPath(directory, kIndexName);
}

void Fail(Run& run, std::string_view message) {
    ++run.failures;
    ReportError(run.progress, message);
}

// The name shown for the tree's top: the last part of its real path.
std::string SiteNameOf(const std::string& sourceDir) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(sourceDir, error);
    std::string name = error ? std::string() : real.filename().string();
    return name.empty() ? sourceDir : name;
}

const PageEntry* FindPage(const Manifest& manifest, std::string_view source) {
    const auto found = std::lower_bound(
        manifest.pages.begin(), manifest.pages.end(), source,
        [](const PageEntry& entry, std::string_view key) { return entry.source < key; });
    return found != manifest.pages.end() && found->source == source ? &*found : nullptr;
}

bool Lists(const std::vector<std::string>& files, std::string_view path) {
    return std::find(files.begin(), files.end(), path) != files.end();
}

// Refuses an output directory that holds files of its own and no manifest; loads the
// manifest of an earlier site.
int CheckOutput(Run& run) {
    const std::string& output = run.options.outputDir;
    const FileInfo info = StatPath(output);
    std::string reason;
    if (!info.exists) {
        if (!MakeDirectories(output, reason)) {
            ReportError(run.progress, "cannot create " + output + ": " + reason);
            return kRefused;
        }
        return 0;
    }
    if (!info.isDirectory) {
        ReportError(run.progress, output + " is not a directory");
        return kRefused;
    }
    if (ReadSmallFile(InOutput(run, kManifestName), run.oldManifestText)) {
        if (!ParseManifest(run.oldManifestText, run.old)) {
            ReportError(run.progress, InOutput(run, kManifestName) +
                                          " is damaged or of another version; nothing written");
            return kRefused;
        }
        return 0;
    }
    std::vector<DirectoryEntry> entries;
    if (!ListDirectory(output, entries, reason)) {
        ReportError(run.progress, "cannot read " + output + ": " + reason);
        return kRefused;
    }
    // A first run stopped while it wrote its first manifest leaves only that file's
    // temporary; the directory is still the site's.
    const std::string manifestTemporary = TemporaryNameFor(std::string(kManifestName));
    std::erase_if(entries,
                  [&](const DirectoryEntry& entry) { return entry.name == manifestTemporary; });
    if (!entries.empty()) {
        ReportError(run.progress, output +
                                      " is not empty and holds no site of codeglow-site; "
                                      "nothing written (name a new or empty directory)");
        return kRefused;
    }
    return 0;
}

// Decides for each source whether its page is up to date, and which pages of the earlier
// site have lost their sources.
std::vector<std::string> Plan(Run& run) {
    const bool sameOptions = run.old.options == run.optionsKey;
    for (SiteFile& file : run.files) {
        const PageEntry* earlier = FindPage(run.old, file.source.path);
        const std::string page = InOutput(run, PageOf(file.source.path));
        if (!file.source.problem.empty()) {
            file.outcome = Outcome::Failed;
            file.problem = file.source.problem;
        } else if (earlier == nullptr && PathExists(page)) {
            file.outcome = Outcome::Failed;
            file.problem = "its page " + page + " exists and was not written by codeglow-site";
        } else if (earlier != nullptr && sameOptions && !earlier->pending &&
                   earlier->size == file.source.size &&
                   earlier->modifiedNs == file.source.modifiedNs && PathExists(page)) {
            file.outcome = Outcome::Unchanged;
            file.lines = earlier->lines;
            file.encoding = earlier->encoding;
        }
    }
    std::vector<std::string> gone;
    for (const PageEntry& earlier : run.old.pages) {
        const auto found = std::lower_bound(
            run.files.begin(), run.files.end(), earlier.source,
            [](const SiteFile& file, const std::string& key) { return file.source.path < key; });
        const bool present = found != run.files.end() && found->source.path == earlier.source;
        if (!present || found->outcome == Outcome::Failed) {
            gone.push_back(earlier.source);
        }
    }
    return gone;
}

Manifest ManifestOf(const Run& run, const std::vector<std::string>& files, bool journal) {
    Manifest manifest;
    manifest.options = run.optionsKey;
    for (const SiteFile& file : run.files) {
        const bool done = file.outcome == Outcome::Unchanged || file.outcome == Outcome::Written;
        if (done) {
            manifest.pages.push_back({file.source.path, file.source.size, file.source.modifiedNs,
                                      file.lines, file.encoding, false});
        } else if (journal && file.outcome == Outcome::ToWrite) {
            manifest.pages.push_back({.source = file.source.path, .pending = true});
        }
    }
    manifest.files = files;
    return manifest;
}

// Writes the manifest unless it says what the one on disk says.
void SaveManifest(Run& run, const Manifest& manifest) {
    const std::string text = ManifestText(manifest);
    if (text == run.oldManifestText) {
        return;
    }
    std::string reason;
    if (!WriteFileAtomically(InOutput(run, kManifestName), text, reason)) {
        Fail(run, "cannot write " + InOutput(run, kManifestName) + ": " + reason);
        return;
    }
    run.oldManifestText = text;
}

bool RemoveSiteFile(Run& run, const std::string& path) {
    std::string reason;
    if (!RemoveFile(InOutput(run, path), reason)) {
        Fail(run, "cannot remove " + InOutput(run, path) + ": " + reason);
        return false;
    }
    ++run.removed;
    run.touchedDirectories.insert(std::string(DirectoryOf(path)));
    return true;
}

// The files besides pages that the run will write: the stylesheet and an index in every
// directory above a source.
std::vector<std::string> PlannedFiles(const Run& run) {
    std::set<std::string> directories{""};
    for (const SiteFile& file : run.files) {
        std::string_view directory = DirectoryOf(file.source.path);
        while (!directory.empty() && directories.insert(std::string(directory)).second) {
            directory = DirectoryOf(directory);
        }
    }
    std::vector<std::string> planned{std::string(kStylesheetName)};
    for (const std::string& directory : directories) {
        planned.push_back(IndexOf(directory));
    }
    return planned;
}

// Removes the temporary files a stopped run may have left beside the files it had listed.
void RemoveLeftovers(Run& run) {
    std::string reason;
    RemoveFile(TemporaryNameFor(InOutput(run, kManifestName)), reason);
    for (const PageEntry& page : run.old.pages) {
        if (page.pending) {
            RemoveFile(TemporaryNameFor(InOutput(run, PageOf(page.source))), reason);
        }
    }
    for (const std::string& file : run.old.files) {
        RemoveFile(TemporaryNameFor(InOutput(run, file)), reason);
    }
}

// Removes the directories that removals left empty, deepest first; rmdir leaves any
// directory that still holds something.
void RemoveEmptyDirectories(Run& run) {
    std::set<std::string> candidates;
    for (std::string directory : run.touchedDirectories) {
        while (!directory.empty()) {
            candidates.insert(directory);
            directory = std::string(DirectoryOf(directory));
        }
    }
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        RemoveEmptyDirectory(InOutput(run, *it));
    }
}

// What one worker keeps from file to file.
struct Worker {
    std::vector<char> bytes;
    SourceDecoder decoder;
    PageWriter page = MakePageWriter({});
};

void ConvertOne(Run& run, Worker& worker, SiteFile& file) {
    std::string reason;
    const std::string sourcePath = InSource(run, file.source.path);
    if (!ReadWholeFile(sourcePath, worker.bytes, reason)) {
        file.outcome = Outcome::Failed;
        file.problem = reason;
        Fail(run, "cannot read " + sourcePath + ": " + reason);
        return;
    }
    const std::string_view text = DecodeSource(
        worker.decoder, std::string_view(worker.bytes.data(), worker.bytes.size()), file.encoding);
    file.lines = CountLines(text);
    file.source.size = worker.bytes.size();
    const std::string pagePath = InOutput(run, PageOf(file.source.path));
    PendingFile pending;
    if (!BeginFile(pagePath, pending, reason)) {
        file.outcome = Outcome::Failed;
        file.problem = "its page cannot be written: " + reason;
        Fail(run, "cannot write " + pagePath + ": " + reason);
        return;
    }
    worker.page.file = platform::File{pending.descriptor};
    worker.page.text.clear();
    const PageFacts facts{run.siteName, file.source.path, file.source.size, file.encoding};
    errno = 0;
    if (WriteSitePage(text, file.lines, facts, worker.page) != platform::IoStatus::Ok) {
        reason = errno == 0 ? "short write" : std::strerror(errno);
        AbandonFile(pending);
        file.outcome = Outcome::Failed;
        file.problem = "its page cannot be written: " + reason;
        Fail(run, "cannot write " + pagePath + ": " + reason);
        return;
    }
    if (!CommitFile(pending, reason)) {
        file.outcome = Outcome::Failed;
        file.problem = "its page cannot be written: " + reason;
        Fail(run, "cannot write " + pagePath + ": " + reason);
        return;
    }
    file.outcome = Outcome::Written;
}

// Converts the sources whose pages are to be written, on options.jobs threads, largest
// first so that no long file starts last.
void ConvertAll(Run& run) {
    std::vector<SiteFile*> work;
    std::set<std::string> directories;
    for (SiteFile& file : run.files) {
        if (file.outcome == Outcome::ToWrite) {
            work.push_back(&file);
            directories.insert(std::string(DirectoryOf(file.source.path)));
        }
    }
    for (const std::string& directory : directories) {
        std::string reason;
        if (!MakeDirectories(InOutput(run, directory), reason)) {
            Fail(run, "cannot create " + InOutput(run, directory) + ": " + reason);
        }
    }
    std::stable_sort(work.begin(), work.end(), [](const SiteFile* a, const SiteFile* b) {
        return a->source.size > b->source.size;
    });
    StartProgress(run.progress, work.size());
    std::atomic<std::size_t> next{0};
    const auto convert = [&] {
        Worker worker;
        ConfigureDecoder(worker.decoder, run.options.legacyEncoding);
        for (std::size_t i = next++; i < work.size() && !platform::BreakRequested(); i = next++) {
            ConvertOne(run, worker, *work[i]);
            run.progress.done += 1;
            run.progress.bytes += work[i]->source.size;
        }
    };
    const std::size_t threads =
        std::min<std::size_t>(run.options.jobs, std::max<std::size_t>(work.size(), 1));
    std::vector<std::thread> pool;
    for (std::size_t i = 1; i < threads; ++i) {
        pool.emplace_back(convert);
    }
    convert();
    for (std::thread& thread : pool) {
        thread.join();
    }
    StopProgress(run.progress);
}

// Writes a file of the site (an index, the stylesheet) unless it already holds text; a file
// there that the manifest does not list is left alone. Adds the path to written.
void WriteSiteFile(Run& run, const std::string& path, std::string_view text,
                   std::vector<std::string>& written) {
    const std::string full = InOutput(run, path);
    if (run.foreign.contains(path)) {
        Fail(run, full + " exists and was not written by codeglow-site; left alone");
        return;
    }
    std::string existing;
    const bool exists = PathExists(full);
    written.push_back(path);
    if (exists && ReadSmallFile(full, existing) && existing == text) {
        return;
    }
    std::string reason;
    if (!MakeDirectories(InOutput(run, DirectoryOf(path)), reason) ||
        !WriteFileAtomically(full, text, reason)) {
        written.pop_back();
        Fail(run, "cannot write " + full + ": " + reason);
    }
}

std::vector<std::string> WriteIndexesAndStylesheet(Run& run) {
    std::vector<IndexedFile> indexed;
    indexed.reserve(run.files.size());
    for (const SiteFile& file : run.files) {
        const bool converted =
            file.outcome == Outcome::Written || file.outcome == Outcome::Unchanged;
        indexed.push_back(
            {file.source.path, file.source.size, file.lines, converted, file.problem});
    }
    std::vector<std::string> written;
    WriteSiteFile(run, std::string(kStylesheetName), kStylesheet, written);
    for (const IndexPage& index : BuildIndexes(run.siteName, indexed)) {
        WriteSiteFile(run, IndexOf(index.directory), index.html, written);
    }
    for (const std::string& earlier : run.listed) {
        if (!Lists(written, earlier) && !RemoveSiteFile(run, earlier)) {
            written.push_back(earlier);  // still there, so still listed
        }
    }
    return written;
}

std::string Summary(const Run& run) {
    std::uint64_t written = 0;
    std::uint64_t unchanged = 0;
    for (const SiteFile& file : run.files) {
        written += file.outcome == Outcome::Written;
        unchanged += file.outcome == Outcome::Unchanged;
    }
    std::string summary = "codeglow-site: " + std::to_string(written) + " pages written, " +
                          std::to_string(unchanged) + " unchanged, ";
    if (run.removed > 0) {
        summary += std::to_string(run.removed) + " removed, ";
    }
    summary += std::to_string(run.failures) + " failed, ";
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f s", ElapsedSeconds(run.progress));
    return summary + seconds;
}

}  // namespace

int RunSite(const SiteOptions& options) {
    Run run{.options = options};
    run.progress.terminal = platform::ConsoleIsTerminal();
    run.progress.quiet = options.quiet;
    const FileInfo source = StatPath(options.sourceDir);
    if (!source.isDirectory) {
        ReportError(run.progress, options.sourceDir + " is not a directory");
        return kRefused;
    }
    if (const int refused = CheckOutput(run); refused != 0) {
        return refused;
    }
    const FileInfo output = StatPath(options.outputDir);
    run.siteName = SiteNameOf(options.sourceDir);
    run.optionsKey =
        "codeglow-site " + std::string(kVersion) + " legacy-encoding=" + options.legacyEncoding;

    SourceTree tree =
        WalkSourceTree(options.sourceDir, options.extensions, output.device, output.inode);
    for (const std::string& error : tree.errors) {
        Fail(run, "cannot read the directory " + error);
    }
    run.files.reserve(tree.files.size());
    for (SourceFile& file : tree.files) {
        run.files.push_back({.source = std::move(file)});
    }
    const std::vector<std::string> gone = Plan(run);
    for (const SiteFile& file : run.files) {
        if (file.outcome == Outcome::Failed) {
            Fail(run, "cannot read " + InSource(run, file.source.path) + ": " + file.problem);
        }
    }

    // The journal: before a file is written or removed the manifest lists it, so a run that
    // is stopped leaves no file of the site unlisted, and the next one finishes its work.
    std::vector<std::string>& listed = run.listed;
    listed = run.old.files;
    for (const std::string& file : PlannedFiles(run)) {
        if (Lists(listed, file)) {
            continue;
        }
        if (PathExists(InOutput(run, file))) {
            run.foreign.insert(file);
        } else {
            listed.push_back(file);
        }
    }
    std::vector<std::string> journal = listed;
    for (const std::string& page : gone) {
        journal.push_back(PageOf(page));
    }
    SaveManifest(run, ManifestOf(run, journal, true));
    RemoveLeftovers(run);
    for (const std::string& page : gone) {
        if (!RemoveSiteFile(run, PageOf(page))) {
            listed.push_back(PageOf(page));
        }
    }
    SaveManifest(run, ManifestOf(run, listed, true));

    ConvertAll(run);
    if (platform::BreakRequested()) {
        SaveManifest(run, ManifestOf(run, listed, true));
        platform::WriteToConsole("^C\n");
        return kUserBreak;
    }
    const std::vector<std::string> written = WriteIndexesAndStylesheet(run);
    RemoveEmptyDirectories(run);
    SaveManifest(run, ManifestOf(run, written, false));
    ReportSummary(run.progress, Summary(run));
    return run.failures > 0 ? kSomethingFailed : 0;
}

}  // namespace codeglow::site
