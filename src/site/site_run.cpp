#include "site/site_run.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "codeglow/ascii_case.h"
#include "common/build_info.h"
#include "common/page_writer.h"
#include "common/platform.h"
#include "site/case_clashes.h"
#include "site/cross_reference.h"
#include "site/hover_data.h"
#include "site/identifier_links.h"
#include "site/link_finder.h"
#include "site/manifest.h"
#include "site/memory_budget.h"
#include "site/parallel_for.h"
#include "site/progress.h"
#include "site/reference_data.h"
#include "site/scratch_pool.h"
#include "site/search_data.h"
#include "site/search_script.h"
#include "site/search_source.h"
#include "site/search_words.h"
#include "site/site_files.h"
#include "site/site_index.h"
#include "site/site_page.h"
#include "site/site_paths.h"
#include "site/source_decoding.h"
#include "site/source_tree.h"
#include "site/stylesheet.h"
#include "site/unit_index.h"
#include "site/xref_script.h"

namespace codeglow::site {

namespace {

constexpr int kSomethingFailed = 1;
constexpr int kRefused = 2;
constexpr int kUserBreak = 255;
constexpr std::string_view kIndexName = "index.html";
// Held while a run works on the site, so runs on one site take turns.
constexpr std::string_view kLockName = ".codeglow-site-lock";
constexpr std::size_t kManifestPiece = 1 << 20;  ///< made and written a piece at a time

enum class Outcome : std::uint8_t { Unchanged, ToWrite, Written, Failed };

// What few sources have: why the page is not there, and what the search box finds in it.
struct FileExtras {
    std::string problem{};  ///< empty unless its page is not there
    SearchSource search{};  ///< with --search
};

// One source of the tree and what became of its page: held for every source for the whole
// run, so kept small. Its path and what it says about units are in the run's tree.
struct SiteFile {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t lines = 0;
    /// The hash of what its page shows from other sources: the manifest's until the cross
    /// reference is made, for an unchanged page.
    std::uint64_t linkHash = 0;
    std::unique_ptr<FileExtras> extras{};  ///< made when first needed
    Outcome outcome = Outcome::ToWrite;
    EntryKind page = EntryKind::Missing;  ///< what stood where its page goes, at the start
    std::uint8_t encoding = 0;            ///< what it was read as: see EncodingCodeOf
    bool searched = false;                ///< search holds what the source says now
    /// With identifier links: the source is as the earlier run saw it, so its page stays
    /// untouched when its links, and so its text, come out the same.
    bool keepIfSame = false;
    /// It failed after the plan, while the page the site wrote earlier stood in its place;
    /// the atomic writes left that page as it was, so the site still owns it.
    bool failedLate = false;
};

FileExtras& ExtrasOf(SiteFile& file) {
    if (file.extras == nullptr) {
        file.extras = std::make_unique<FileExtras>();
    }
    return *file.extras;
}

std::string_view ProblemOf(const SiteFile& file) {
    return file.extras == nullptr ? std::string_view() : std::string_view(file.extras->problem);
}

void SetProblem(SiteFile& file, std::string problem) {
    ExtrasOf(file).problem = std::move(problem);
}

// What the search box finds in file, made when first asked for: only with --search.
SearchSource& SearchOf(SiteFile& file) {
    return ExtrasOf(file).search;
}

// Encodings as a source's record holds them: 0 for a name this build does not read (an
// earlier site's, whose pages are then written again), 1 for UTF-8, 2 on for the legacy
// encodings in their list's order.
std::uint8_t EncodingCodeOf(std::string_view name) {
    if (name == kUtf8) {
        return 1;
    }
    const LegacyEncoding* encoding = FindLegacyEncoding(name);
    return encoding == nullptr
               ? 0
               : static_cast<std::uint8_t>(2 + (encoding - LegacyEncodings().data()));
}

std::string_view EncodingNameOf(std::uint8_t code) {
    if (code == 1) {
        return kUtf8;
    }
    return code == 0 ? std::string_view() : LegacyEncodings()[code - 2].name;
}

// What a thread reads a source for the units' library with.
struct LibraryReader {
    bool configured = false;
    SourceDecoder decoder;
    std::vector<char> bytes;
    std::string encoding;
};

// What one run knows and decides.
struct Run {
    const SiteOptions& options;
    DirectoryHandle sources{};  ///< the tree's top, open for the run
    DirectoryHandle output{};   ///< the site's top, open for the run
    FileLock lock{};
    std::string siteName{};
    std::string optionsKey{};
    Manifest old{};                           ///< its pages are let go of once planned
    std::vector<std::string> pendingPages{};  ///< the pages an unfinished earlier run was writing
    std::string oldManifestText{};            ///< read at the start; let go of once parsed
    std::uint64_t savedManifestHash = 0;      ///< the hash of the manifest on disk
    bool hasManifest = false;
    std::string paths{};  ///< every source's path, end to end; never grows once filled
    /// Each source's packed facts, by its index, until they are gathered into the store.
    std::vector<std::string> looseFacts{};
    std::string factsStore{};  ///< every source's packed facts, end to end
    std::vector<SiteFile> files{};
    Progress progress{};
    std::uint64_t removed = 0;
    std::atomic<std::uint64_t> failures{0};      ///< counted by every thread
    std::set<std::string> touchedDirectories{};  ///< where files were removed
    std::vector<FileEntry> listed{};  ///< the files besides pages that the manifest lists
    std::set<std::string> foreign{};  ///< files the site would write but did not make
    /// Every source's path (relative to the tree's top, in the path store) and packed facts
    /// (in the facts store), by its index: as the cross reference sees them.
    std::vector<TreeSource> tree{};
    bool crossReferenced = false;
    CrossReference reference{};
    std::unique_ptr<UnitLibrary> units{};  ///< with --identifier-links: the units pages use
    std::uint32_t shards = 1;              ///< the search's word shards
    /// With identifier links, for each source kept if its page comes out the same: the
    /// manifest's hash of what its page showed from other sources and its identifier links.
    std::vector<std::uint64_t> earlierLinkHash{};
    /// With identifier links, while pages are written: each file's share of the budget.
    std::vector<std::uint64_t> linkShares{};
    HoverData hover{};     ///< with identifier links: what each page's declarations are
    ReferenceData uses{};  ///< with identifier links: where each declaration is used
    /// With identifier links or search, once the journal lists them: the data files listed,
    /// and the lines data and search line lists written as pages are.
    std::unordered_map<std::string, std::uint64_t> dataListed{};
    std::mutex linesLock{};
    std::vector<FileEntry> linesWritten{};
    std::vector<FileEntry> searchLinesWritten{};
    ScratchPool<LibraryReader> libraryReaders{};
};

std::size_t IndexOf(const Run& run, const SiteFile& file) {
    return static_cast<std::size_t>(&file - run.files.data());
}

std::string_view PathOf(const Run& run, const SiteFile& file) {
    return run.tree[IndexOf(run, file)].path;
}

std::string InOutput(const Run& run, std::string_view path) {
    return run.options.outputDir + "/" + std::string(path);
}

std::string InSource(const Run& run, std::string_view path) {
    return run.options.sourceDir + "/" + std::string(path);
}

std::string PageOf(const PageEntry& page) {
    return page.page.empty() ? PagePathOf(page.source) : page.page;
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
    std::string name = RealNameOf(sourceDir);
    return name.empty() ? sourceDir : name;
}

// The hash of each file by its path.
std::unordered_map<std::string, std::uint64_t> ByPath(const std::vector<FileEntry>& files) {
    std::unordered_map<std::string, std::uint64_t> byPath;
    for (const FileEntry& file : files) {
        byPath.emplace(file.path, file.hash);
    }
    return byPath;
}

// What stands at path in the site, a link not followed.
EntryKind KindInSite(const Run& run, std::string_view path) {
    return KindBelow(run.output, path);
}

// What stands at each of paths in the site, a link not followed, as KindInSite says: each
// directory is opened once, one directory at a time on all threads, so a directory that is
// not there yet costs one call for all its files.
std::vector<EntryKind> KindsInSite(const Run& run, const std::vector<std::string_view>& paths) {
    std::vector<std::uint32_t> order(paths.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    const auto directoryOf = [&](std::uint32_t i) { return DirectoryOf(paths[i]); };
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return directoryOf(a) < directoryOf(b);
    });
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i == 0 || directoryOf(order[i]) != directoryOf(order[i - 1])) {
            starts.push_back(i);
        }
    }
    starts.push_back(order.size());
    std::vector<EntryKind> kinds(paths.size(), EntryKind::Missing);
    ParallelFor(starts.size() - 1, run.options.jobs, [&](std::size_t group) {
        DirectoryHandle directory;
        std::string reason;
        // A directory that is missing, or behind a link, holds nothing.
        if (!OpenBelow(run.output, directoryOf(order[starts[group]]), false, directory, reason)) {
            return;
        }
        for (std::size_t i = starts[group]; i < starts[group + 1]; ++i) {
            kinds[order[i]] = KindOf(directory, NameOf(paths[order[i]]));
        }
        CloseDirectory(directory);
    });
    return kinds;
}

std::vector<EntryKind> KindsInSite(const Run& run, const std::vector<std::string>& paths) {
    return KindsInSite(run, std::vector<std::string_view>(paths.begin(), paths.end()));
}

// Finds what stands where each source's page goes, before anything is written.
void FindPages(Run& run) {
    std::vector<std::string> pages;
    pages.reserve(run.files.size());
    for (const SiteFile& file : run.files) {
        pages.push_back(PagePathOf(PathOf(run, file)));
    }
    const std::vector<EntryKind> kinds = KindsInSite(run, pages);
    for (std::size_t i = 0; i < run.files.size(); ++i) {
        run.files[i].page = kinds[i];
    }
}

// Opens the site's directory at relative, making what is missing when create.
bool OpenSiteDirectory(const Run& run, std::string_view relative, bool create,
                       DirectoryHandle& directory, std::string& reason) {
    return OpenBelow(run.output, relative, create, directory, reason);
}

// Waits for any other run on the same site to finish, unless told not to.
int TakeLock(Run& run) {
    std::string reason;
    const std::string lockPath = InOutput(run, kLockName);
    switch (TryLock(run.output, kLockName, run.lock, reason)) {
        case LockResult::Taken:
            return 0;
        case LockResult::Failed:
            ReportError(run.progress, "cannot lock " + lockPath + ": " + reason);
            return kRefused;
        case LockResult::Busy:
            break;
    }
    if (run.options.noWait) {
        ReportError(run.progress, "another run is publishing " + run.options.outputDir +
                                      "; nothing done (--no-wait)");
        return kRefused;
    }
    if (!run.options.quiet) {
        ReportError(run.progress, "waiting for the run that is publishing " +
                                      run.options.outputDir + " (it holds " + lockPath + ")");
    }
    if (!WaitForLock(run.lock, reason)) {
        if (platform::BreakRequested()) {
            ReportBreak(run.progress);
            return kUserBreak;
        }
        ReportError(run.progress, "cannot lock " + lockPath + ": " + reason);
        return kRefused;
    }
    return 0;
}

// Refuses an output directory that holds files of its own and no manifest; loads the
// manifest of an earlier site.
int CheckOutput(Run& run) {
    const std::string& output = run.options.outputDir;
    std::string reason;
    // The user's path to the site may hold links; they are followed this once.
    if (!IsDirectoryPath(output) && !MakeDirectories(output, reason)) {
        ReportError(run.progress, "cannot create " + output + ": " + reason);
        return kRefused;
    }
    if (!OpenDirectoryAt(output, run.output, reason)) {
        ReportError(run.progress, output + " is not a directory: " + reason);
        return kRefused;
    }
    if (const int status = TakeLock(run); status != 0) {
        return status;
    }
    if (ReadSmallFile(run.output, kManifestName, run.oldManifestText)) {
        run.hasManifest = true;  // read while the trees are walked
        return 0;
    }
    std::vector<DirectoryEntry> entries;
    if (!ListDirectory(run.output, false, entries, reason)) {
        ReportError(run.progress, "cannot read " + output + ": " + reason);
        return kRefused;
    }
    // The lock is the site's; a first run stopped while it wrote its first manifest leaves
    // only that file's temporary, and the directory is still the site's.
    std::erase_if(entries, [](const DirectoryEntry& entry) {
        return entry.name == kLockName || entry.name == TemporaryNameFor(kManifestName);
    });
    if (!entries.empty()) {
        if (run.lock.created) {
            RemoveFile(run.output, kLockName, reason);  // the directory is left as it was
        }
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
    // gone receives the pages of the earlier site whose sources are gone or failed.
    const bool sameOptions = run.old.options == run.optionsKey;
    // Both lists are sorted by source, so one pass pairs each source with its earlier page.
    std::vector<std::string> gone;
    run.looseFacts.resize(run.files.size());
    auto earlier = run.old.pages.begin();
    const auto end = run.old.pages.end();
    std::string page;
    for (SiteFile& file : run.files) {
        const std::string_view path = PathOf(run, file);
        for (; earlier != end && earlier->source < path; ++earlier) {
            gone.push_back(PageOf(*earlier));
        }
        const bool listed = earlier != end && earlier->source == path;
        page = PagePathOf(path);
        if (!ProblemOf(file).empty()) {
            file.outcome = Outcome::Failed;
        } else if (file.page == EntryKind::Link) {
            file.outcome = Outcome::Failed;
            SetProblem(file, "its page " + InOutput(run, page) + " is a symbolic link; left alone");
        } else if (!listed && file.page != EntryKind::Missing) {
            file.outcome = Outcome::Failed;
            SetProblem(file, "its page " + InOutput(run, page) +
                                 " exists and was not written by codeglow-site");
        } else if (listed && sameOptions && !earlier->pending && earlier->size == file.size &&
                   earlier->modifiedNs == file.modifiedNs && file.page == EntryKind::File &&
                   EncodingCodeOf(earlier->encoding) != 0) {
            file.outcome = Outcome::Unchanged;
            file.lines = earlier->lines;
            file.encoding = EncodingCodeOf(earlier->encoding);
            run.looseFacts[IndexOf(run, file)] = std::move(earlier->facts.text);
            file.linkHash = earlier->linkHash;
        }
        if (listed) {
            // A link in the page's place is not the site's to remove.
            if (file.outcome == Outcome::Failed && file.page != EntryKind::Link) {
                gone.push_back(PageOf(*earlier));
            }
            ++earlier;
        }
    }
    for (; earlier != end; ++earlier) {
        gone.push_back(PageOf(*earlier));
    }
    // The earlier pages are let go of: what lasts of them is now in the run's records.
    if (!run.old.finished) {
        for (const PageEntry& entry : run.old.pages) {
            if (entry.pending) {
                run.pendingPages.push_back(PageOf(entry));
            }
        }
    }
    std::vector<PageEntry>().swap(run.old.pages);
    return gone;
}

// The manifest of the site as run leaves it, made from the run's records as they are, a
// piece of about kManifestPiece bytes at a time (each ending at a line's end) handed to
// take: the whole text is as large as the tree's paths and facts.
template <typename Take>
void MakeManifest(const Run& run, const std::vector<FileEntry>& files, bool journal, Take take) {
    std::string text;
    text.reserve(kManifestPiece + (64 << 10));
    const auto flushFull = [&] {
        if (text.size() >= kManifestPiece) {
            take(std::string_view(text));
            text.clear();
        }
    };
    AppendManifestHeader(text, run.optionsKey, !journal);
    std::string page;
    for (const SiteFile& file : run.files) {
        const TreeSource& source = run.tree[IndexOf(run, file)];
        if (file.outcome == Outcome::Unchanged || file.outcome == Outcome::Written) {
            page = PagePathOf(source.path);
            const bool shortened = page.size() != source.path.size() + 5 ||
                                   !page.starts_with(source.path) || !page.ends_with(".html");
            AppendPageLines(text, {source.path, shortened ? std::string_view(page) : "", file.size,
                                   file.modifiedNs, file.lines, file.linkHash,
                                   EncodingNameOf(file.encoding), source.facts});
        } else if (journal && (file.outcome == Outcome::ToWrite || file.failedLate)) {
            AppendPendingLine(text, source.path);
        }
        flushFull();
    }
    for (const FileEntry& file : files) {
        AppendFileLine(text, file);
        flushFull();
    }
    take(std::string_view(text));
}

// Writes the manifest unless it says what the one on disk says: hashed as it is made and
// written under its temporary name, which is dropped when the hash is the saved one's (a
// run seldom saves what it saved before).
void SaveManifest(Run& run, const std::vector<FileEntry>& files, bool journal) {
    std::string reason;
    PendingFile pending;
    const bool begun = BeginFile(run.output, kManifestName, pending, reason);
    bool written = begun;
    std::uint64_t hash = ContentHash("");
    MakeManifest(run, files, journal, [&](std::string_view piece) {
        hash = ContinueContentHash(hash, piece);
        written = written && WriteToFile(pending, piece, reason);
    });
    const bool same = run.hasManifest && hash == run.savedManifestHash;
    if (begun && (!written || same)) {
        AbandonFile(pending);
    }
    if (same) {
        return;  // nothing to write, whether or not it could be
    }
    if (!written || !CommitFile(pending, reason)) {
        Fail(run, "cannot write " + InOutput(run, kManifestName) + ": " + reason);
        return;
    }
    run.hasManifest = true;
    run.savedManifestHash = hash;
}

// Removes a file the site wrote; false when it is still there. A link that stands in its
// place is not the site's: it is left alone, and no longer listed.
bool RemoveSiteFile(Run& run, const std::string& path) {
    const EntryKind kind = KindInSite(run, path);
    if (kind == EntryKind::Missing) {
        return true;
    }
    if (kind == EntryKind::Link) {
        Fail(run, InOutput(run, path) + " is a symbolic link; left alone");
        return true;
    }
    std::string reason;
    DirectoryHandle directory;
    const bool removed = OpenSiteDirectory(run, DirectoryOf(path), false, directory, reason) &&
                         RemoveFile(directory, NameOf(path), reason);
    CloseDirectory(directory);
    if (!removed) {
        Fail(run, "cannot remove " + InOutput(run, path) + ": " + reason);
        return false;
    }
    ++run.removed;
    run.touchedDirectories.insert(std::string(DirectoryOf(path)));
    return true;
}

// Removes a temporary file a stopped run left, if it is there.
void RemoveLeftover(Run& run, const std::string& path) {
    const std::string temporary = TemporaryNameFor(path);
    if (KindInSite(run, temporary) != EntryKind::File) {
        return;
    }
    std::string reason;
    DirectoryHandle directory;
    if (OpenSiteDirectory(run, DirectoryOf(temporary), false, directory, reason)) {
        RemoveFile(directory, NameOf(temporary), reason);
    }
    CloseDirectory(directory);
}

// The files besides pages that the run will write: the stylesheet and an index in every
// directory above a source.
std::vector<std::string> PlannedFiles(const Run& run) {
    std::set<std::string> directories{""};
    for (const TreeSource& source : run.tree) {
        std::string_view directory = DirectoryOf(source.path);
        while (!directory.empty() && directories.insert(std::string(directory)).second) {
            directory = DirectoryOf(directory);
        }
    }
    std::vector<std::string> planned{std::string(kStylesheetName), std::string(kUnitIndexName)};
    for (const std::string& directory : directories) {
        planned.push_back(IndexOf(directory));
    }
    return planned;
}

// Removes the temporary files a stopped run may have left beside the files it had listed.
void RemoveLeftovers(Run& run) {
    if (run.old.finished) {
        return;
    }
    RemoveLeftover(run, std::string(kManifestName));
    for (const std::string& page : run.pendingPages) {
        RemoveLeftover(run, page);
    }
    for (const FileEntry& file : run.old.files) {
        RemoveLeftover(run, file.path);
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
        DirectoryHandle parent;
        std::string reason;
        if (OpenSiteDirectory(run, DirectoryOf(*it), false, parent, reason)) {
            RemoveEmptyDirectory(parent, NameOf(*it));
        }
        CloseDirectory(parent);
    }
}

// What one worker keeps from file to file.
struct Worker {
    std::vector<char> bytes;
    std::string encoding;  ///< what the last source was read as
    SourceDecoder decoder;
    PageWriter page = MakePageWriter({});
    MemoryBudget* budget = nullptr;  ///< of which the file being done holds a share
    std::uint64_t held = 0;          ///< that share
};

// Gives back what the worker's file holds of its budget beyond bytes, once the file is
// known to take no more.
void HoldOnly(Worker& worker, std::uint64_t bytes) {
    if (worker.budget != nullptr && worker.held > bytes) {
        GiveBack(*worker.budget, worker.held - bytes);
        worker.held = bytes;
    }
}

// The memory the files being converted at once may take, so a tree of large files cannot
// make the run large: a file waits until its share is free, and one larger than the whole
// budget runs alone. At 16 MiB the few sources of several MB went one at a time, and the
// pages took twice as long as the rest of the tree needed.
constexpr std::uint64_t kMemoryBudget = 32ull << 20;
// With the search the run keeps its data to the end, which takes several times more than
// pages being written: their budget is larger, and the search data's words are collected
// with each page.
constexpr std::uint64_t kSearchBudget = 64ull << 20;
// With identifier links a page's share is what parsing its unit takes: about ten bytes
// for each byte of the unit and the files it includes (tokens, names and their links).
constexpr std::uint64_t kLinkingBudget = 256ull << 20;
constexpr std::uint64_t kLinkingBytesPerByte = 10;
// A page whose share is this part of the budget or more starts before the others and does
// not wait for the interfaces parsed first.
constexpr std::uint64_t kStartsAtOnce = 8;
constexpr std::size_t kKeptBuffer = 256 << 10;

// The source, its decoded text and the page's buffer, at most.
std::uint64_t ShareOf(const SiteFile& file) {
    return std::min(kMemoryBudget, 2 * file.size + 2 * kPageChunkSize);
}

// With identifier links the pages' budget bounds the run, and the phases before and after
// them share it too: with the plain budget the few largest sources were read one at a time.
std::uint64_t BudgetOf(const Run& run) {
    if (!run.linkShares.empty() || run.options.identifierLinks) {
        return kLinkingBudget;
    }
    return run.options.search ? kSearchBudget : kMemoryBudget;
}

// The share of file in the budget of BudgetOf(run).
std::uint64_t ShareOf(const Run& run, const SiteFile& file) {
    if (run.linkShares.empty()) {
        return ShareOf(file);
    }
    return std::min(kLinkingBudget, run.linkShares[&file - run.files.data()]);
}

// Lets go of buffers that a large file made large. The source's buffer keeps the room of a
// small file: sources of any size up to it then reuse one block, rather than leaving
// blocks of every size in the thread's heap, which it keeps for the rest of the run.
void TrimBuffers(Worker& worker) {
    if (worker.bytes.capacity() != kKeptBuffer) {
        std::vector<char>().swap(worker.bytes);
        worker.bytes.reserve(kKeptBuffer);
    }
    if (worker.decoder.decoded.capacity() > kKeptBuffer) {
        std::string().swap(worker.decoder.decoded);  // only legacy-encoded sources need it
    }
    if (worker.page.text.capacity() > 2 * kPageChunkSize) {
        std::string().swap(worker.page.text);
        worker.page.text.reserve(kPageChunkSize + kPageChunkSize / 4);
    }
}

// Records that the page of file could not be written, and why.
void PageFailed(Run& run, SiteFile& file, const std::string& pagePath, const std::string& reason) {
    file.outcome = Outcome::Failed;
    file.failedLate = file.page == EntryKind::File;
    // Its uses are not on the page a reader finds there.
    if (const std::size_t index = IndexOf(run, file); index < run.uses.byPage.size()) {
        std::string().swap(run.uses.byPage[index]);
    }
    SetProblem(file, "its page cannot be written: " + reason);
    Fail(run, "cannot write " + pagePath + ": " + reason);
}

// Reads and decodes the source of file into the worker; false, with the reason recorded,
// when it cannot be read.
bool ReadSource(Run& run, Worker& worker, SiteFile& file, std::string_view& text) {
    std::string reason;
    const std::string sourcePath = InSource(run, PathOf(run, file));
    if (!ReadFileBelow(run.sources, PathOf(run, file), worker.bytes, reason)) {
        file.outcome = Outcome::Failed;
        file.failedLate = file.page == EntryKind::File;
        SetProblem(file, reason);
        Fail(run, "cannot read " + sourcePath + ": " + reason);
        return false;
    }
    text = DecodeSource(worker.decoder, std::string_view(worker.bytes.data(), worker.bytes.size()),
                        worker.encoding);
    file.encoding = EncodingCodeOf(worker.encoding);
    file.lines = CountLines(text);
    file.size = worker.bytes.size();
    return true;
}

void FindFactsOf(Run& run, Worker& worker, SiteFile& file) {
    std::string_view text;
    if (ReadSource(run, worker, file, text)) {
        run.looseFacts[IndexOf(run, file)] = PackFacts(FindFacts(text)).text;
    }
}

// The files whose uses clauses reach the source at index, as its page lists them.
std::vector<PageUser> UsersOf(const Run& run, std::size_t index) {
    std::vector<PageUser> users;
    users.reserve(run.reference.usedBy[index].size());
    for (const UnitUser& user : run.reference.usedBy[index]) {
        users.push_back({run.tree[user.source].path, user.line});
    }
    return users;
}

// A source the compiler reads as a whole: a unit, program, library or package, or any
// source but an include file without a heading, which is read only as a part of the units
// that include it.
bool IsCompiledWhole(const TreeSource& source) {
    const std::string_view path = source.path;
    std::string name;
    return !(path.size() >= 4 && EqualsIgnoringAsciiCase(path.substr(path.size() - 4), ".inc")) ||
           HeadingOf(source.facts, name) != HeadingKind::None;
}

// Reads a source for the units' library, on the thread that asks: each thread decodes with
// a decoder of its own.
bool ReadForLibrary(void* context, std::uint32_t index, std::string& text) {
    Run& run = *static_cast<Run*>(context);
    const Borrowed<LibraryReader> reader(run.libraryReaders);
    if (!reader->configured) {
        ConfigureDecoder(reader->decoder, run.options.legacyEncoding);
        reader->configured = true;
    }
    std::string reason;
    if (index >= run.files.size() ||
        !ReadFileBelow(run.sources, run.tree[index].path, reader->bytes, reason)) {
        return false;
    }
    text.assign(DecodeSource(reader->decoder,
                             std::string_view(reader->bytes.data(), reader->bytes.size()),
                             reader->encoding));
    return true;
}

std::unordered_map<std::string, std::uint64_t> ListDataFiles(Run& run,
                                                             const std::vector<std::string>& paths);
void WriteSiteFile(Run& run, const std::unordered_map<std::string, std::uint64_t>& listed,
                   const std::string& path, std::string_view text, std::vector<FileEntry>& written);

// With identifier links every page may show what any source declares: when the tree
// changed at all, every page's links are found again, and the page of an unchanged source
// written again only when they differ from the earlier run's. Called before the cross
// reference replaces the earlier hashes.
void KeepEarlierLinkHashes(Run& run) {
    if (!run.options.identifierLinks) {
        return;
    }
    run.earlierLinkHash.assign(run.files.size(), 0);
    for (std::size_t i = 0; i < run.files.size(); ++i) {
        SiteFile& file = run.files[i];
        if (file.outcome == Outcome::Unchanged) {
            file.keepIfSame = true;
            run.earlierLinkHash[i] = file.linkHash;
        }
    }
}

void LinkIdentifiers(Run& run) {
    if (!run.options.identifierLinks) {
        return;
    }
    for (SiteFile& file : run.files) {
        if (file.outcome == Outcome::Unchanged) {
            file.outcome = Outcome::ToWrite;
        }
    }
    run.units = MakeUnitLibrary(run.tree, run.reference, run.options.target, ReadForLibrary, &run);
    StartHoverData(run.hover, run.files.size());
    StartReferenceData(run.uses, run.files.size());
}

// The hash of what a page shows from other sources (the cross reference's, in hash) and of
// its identifier links.
std::uint64_t LinkHashWith(std::uint64_t hash, const PageLinks& links) {
    std::uint64_t made = ContinueContentHash(ContentHash(std::to_string(hash)), "\n");
    char digits[40];
    for (const IdentifierLink& link : links.identifiers) {
        // "line column length " as text, made without a string: millions of links are hashed.
        char* end = digits;
        for (const std::uint32_t number : {link.line, link.column, link.length}) {
            end = std::to_chars(end, digits + sizeof digits, number).ptr;
            *end++ = ' ';
        }
        made = ContinueContentHash(made, std::string_view(digits, end - digits));
        made = ContinueContentHash(made, links.identifierTexts.HrefOf(link));
        made = ContinueContentHash(made, " ");
        made = ContinueContentHash(made, links.identifierTexts.IdOf(link));
        made = ContinueContentHash(made, "\n");
    }
    return made;
}

// Writes a data file that goes out with a page (the journal listed it before the pages) and
// adds what was written to into, which the pages' threads share.
void WriteWithPage(Run& run, const std::string& path, std::string_view text,
                   std::vector<FileEntry>& into) {
    std::vector<FileEntry> written;
    WriteSiteFile(run, run.dataListed, path, text, written);
    const std::lock_guard<std::mutex> guard(run.linesLock);
    into.insert(into.end(), written.begin(), written.end());
}

// Writes the text of the lines of page that use declarations, for the references that list
// them, unless the site holds it already.
void WriteLinesData(Run& run, const std::string& page, std::string_view text,
                    const std::vector<DeclarationUse>& uses) {
    const std::string data = LinesDataText(page, text, uses);
    if (data.empty()) {
        return;  // one an earlier run wrote goes with the files no longer written
    }
    const std::string path = LinesDataPath(page);
    if (!run.dataListed.contains(path)) {
        Fail(run, "the lines data file " + path + " was not listed; not written");
        return;
    }
    WriteWithPage(run, path, data, run.linesWritten);
}

// Writes the line lists of file's words for the search with its page, when they are one
// part (most sources) and the journal lists it, and lets go of them; others are written with
// the rest of the search data.
void WriteSearchLines(Run& run, SiteFile& file) {
    SearchSource& search = SearchOf(file);
    const std::string_view path = PathOf(run, file);
    const std::string data = SearchLinesPath(path, 0);
    if (search.words.parts.size() != 1 || !run.dataListed.contains(data)) {
        return;
    }
    WriteWithPage(run, data, SearchLinesFile(path, 0, search.words.parts[0]).text,
                  run.searchLinesWritten);
    std::string().swap(search.words.parts[0]);
    search.linesWritten = true;
}

// The links of file's page, whose source text is text.
PageLinks PageLinksOf(Run& run, const SiteFile& file, std::string_view text) {
    const std::size_t index = IndexOf(run, file);
    PageLinks links = LinksOf(run.tree, run.reference, index);
    if (run.units != nullptr) {
        // A source that a unit includes shows that unit's names, whatever its name ends in.
        const auto source = static_cast<std::uint32_t>(index);
        PageIdentifiers identifiers;
        if (run.units->rootOf[source] != source) {
            identifiers = IncludedIdentifierLinksOf(*run.units, source);
        } else if (IsCompiledWhole(run.tree[index])) {
            identifiers = IdentifierLinksOf(*run.units, source, text);
        }
        const std::string page = PagePathOf(run.tree[index].path);
        AddPageNotes(run.hover, page, std::move(identifiers.notes));
        AddUses(run.uses, source, identifiers.uses);
        WriteLinesData(run, page, text, identifiers.uses);
        links.identifiers = std::move(identifiers.links);
        links.identifierTexts = std::move(identifiers.texts);
    }
    return links;
}

// Writes the page of file into pending and puts it in place.
void WritePage(Run& run, Worker& worker, SiteFile& file, std::string_view text,
               const PageLinks& links, PendingFile& pending) {
    std::string reason;
    const std::string pagePath = InOutput(run, PagePathOf(PathOf(run, file)));
    worker.page.file = FileOf(pending);
    worker.page.text.clear();
    const std::size_t index = IndexOf(run, file);
    const PageFacts facts{run.siteName,
                          run.tree[index].path,
                          file.size,
                          EncodingNameOf(file.encoding),
                          &links,
                          UsersOf(run, index),
                          run.options.search,
                          run.options.search ? &SearchOf(file).outline : nullptr,
                          run.units != nullptr};
    ClearHostError();
    if (WriteSitePage(text, file.lines, facts, worker.page) != platform::IoStatus::Ok) {
        const std::string why = HostErrorReason("short write");
        AbandonFile(pending);
        PageFailed(run, file, pagePath, why);
        return;
    }
    if (!CommitFile(pending, reason)) {
        PageFailed(run, file, pagePath, reason);
        return;
    }
    file.outcome = Outcome::Written;
}

void ConvertOne(Run& run, Worker& worker, SiteFile& file) {
    std::string_view text;
    if (!ReadSource(run, worker, file, text)) {
        return;
    }
    const PageLinks links = PageLinksOf(run, file, text);
    if (run.units != nullptr) {
        // The unit's parse is over: what is left of it is this page's links and those its
        // include files' pages are still to take, beside the source and the page's buffer.
        const std::uint32_t root = run.units->rootOf[IndexOf(run, file)];
        HoldOnly(worker, ShareOf(file) + links.identifiers.capacity() * sizeof(IdentifierLink) +
                             links.identifierTexts.text.capacity() +
                             (root != kNoTarget ? LinksWaitingWith(*run.units, root) : 0));
    }
    if (run.options.identifierLinks) {
        file.linkHash = LinkHashWith(file.linkHash, links);
        if (file.keepIfSame && file.linkHash == run.earlierLinkHash[IndexOf(run, file)]) {
            file.outcome = Outcome::Unchanged;  // the page it would write is the one there
            return;
        }
    }
    std::string reason;
    const std::string page = PagePathOf(PathOf(run, file));
    const std::string pagePath = InOutput(run, page);
    DirectoryHandle directory;
    PendingFile pending;
    if (!OpenSiteDirectory(run, DirectoryOf(page), true, directory, reason) ||
        !BeginFile(directory, NameOf(page), pending, reason)) {
        CloseDirectory(directory);
        PageFailed(run, file, pagePath, reason);
        return;
    }
    WritePage(run, worker, file, text, links, pending);
    CloseDirectory(directory);
    if (run.options.search && file.outcome == Outcome::Written) {
        SearchOf(file).words =
            CollectWords(std::string_view(worker.bytes.data(), worker.bytes.size()), run.shards);
        file.searched = true;
        WriteSearchLines(run, file);
    }
}

// The order ForEachFile takes files in: largest share first, so that no long file starts
// last; or, for pages with identifier links, those whose share starts at once (largest
// first), then the rest as the tree has them, so that the pages being written use the units
// of a few directories, and the others' interfaces can be let go.
enum class FileOrder : std::uint8_t { LargestFirst, TreeAfterLargest };

void SortFiles(Run& run, std::vector<SiteFile*>& files, FileOrder order) {
    const auto shareOf = [&](const SiteFile& f) { return ShareOf(run, f); };
    if (order == FileOrder::TreeAfterLargest) {
        const auto startsAtOnce = [&](const SiteFile& f) {
            const std::uint64_t share = shareOf(f);
            return share >= kLinkingBudget / kStartsAtOnce ? share : 0;
        };
        std::sort(files.begin(), files.end(), [&](const SiteFile* a, const SiteFile* b) {
            return startsAtOnce(*a) != startsAtOnce(*b) ? startsAtOnce(*a) > startsAtOnce(*b)
                                                        : a < b;
        });
        return;
    }
    std::stable_sort(files.begin(), files.end(), [&](const SiteFile* a, const SiteFile* b) {
        return shareOf(*a) != shareOf(*b) ? shareOf(*a) > shareOf(*b) : a->size > b->size;
    });
}

// Does work for each of files on options.jobs threads in order, within the memory budget
// (with identifier links, by what each unit compiles from). A file whose share is a part 1/k
// of the budget or more is taken only by the first k threads: no more of its size fit in
// the budget at once, and each thread's heap keeps room for the largest file it has
// converted. A thread whose file's share is not free does later files that fit meanwhile.
template <typename Work>
void ForEachFile(Run& run, std::vector<SiteFile*> files, bool showProgress, Work work,
                 std::size_t progressTotal = 0, FileOrder order = FileOrder::LargestFirst) {
    const std::uint64_t whole = BudgetOf(run);
    const auto shareOf = [&](const SiteFile& f) { return ShareOf(run, f); };
    SortFiles(run, files, order);
    // The shares as the files stood before any was read: reading a file sets its size while
    // other threads look for files that fit.
    std::vector<std::uint64_t> shares(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        shares[i] = shareOf(*files[i]);
    }
    if (showProgress) {
        StartProgress(run.progress, std::max(progressTotal, files.size()));
    }
    std::vector<std::atomic<bool>> taken(files.size());
    std::atomic<std::size_t> lanes{0};
    MemoryBudget budget{.left = whole};
    const auto convert = [&] {
        // Each thread opens and closes its own files (sources, pages, their directories):
        // thousands a second, which otherwise wait on one another in the kernel.
        UseOwnFileTable();
        Worker worker;
        worker.budget = &budget;
        worker.bytes.reserve(kKeptBuffer);
        ConfigureDecoder(worker.decoder, run.options.legacyEncoding);
        const std::uint64_t largest = whole / (lanes++ + 1);
        const auto take = [&](std::size_t i) {
            return !taken[i].load(std::memory_order_relaxed) && !taken[i].exchange(true);
        };
        // Does file i, whose share this thread holds.
        const auto convertOne = [&](std::size_t i, std::uint64_t share) {
            worker.held = share;
            work(worker, *files[i]);
            TrimBuffers(worker);
            GiveBack(budget, worker.held);
            if (showProgress) {
                run.progress.done += 1;
                run.progress.bytes += files[i]->size;
            }
        };
        // Takes and does a later file whose share is free now; false when there is none.
        const auto convertOneThatFits = [&](std::size_t after) {
            for (std::size_t j = after; j < files.size(); ++j) {
                const std::uint64_t share = shares[j];
                if (!taken[j].load(std::memory_order_relaxed) && TryTake(budget, share)) {
                    if (take(j)) {
                        convertOne(j, share);
                        return true;
                    }
                    GiveBack(budget, share);
                }
            }
            return false;
        };
        for (std::size_t i = 0; i < files.size() && !platform::BreakRequested(); ++i) {
            if (shares[i] > largest || !take(i)) {
                continue;
            }
            const std::uint64_t share = shares[i];
            // While its share is not free, smaller files that fit are done meanwhile.
            bool held = TryTake(budget, share);
            while (!held && !platform::BreakRequested() && convertOneThatFits(i + 1)) {
                held = TryTake(budget, share);
            }
            if (!held) {
                Take(budget, share);
            }
            convertOne(i, share);
        }
    };
    RunOnThreads(std::min<std::size_t>(run.options.jobs, std::max<std::size_t>(files.size(), 1)),
                 convert);
    if (showProgress) {
        StopProgress(run.progress);
    }
}

// Reads what every new or changed source says about units; unchanged ones kept theirs in
// the manifest.
void GatherFacts(Run& run) {
    std::vector<SiteFile*> files;
    for (SiteFile& file : run.files) {
        if (file.outcome == Outcome::ToWrite) {
            files.push_back(&file);
        }
    }
    ForEachFile(run, std::move(files), false,
                [&](Worker& worker, SiteFile& file) { FindFactsOf(run, worker, file); });
}

// Gathers every source's facts into one store, in tree order: a string each would cost its
// own block, and those made on the threads lie scattered among what the scans freed, which
// then goes back to the system whole.
void StoreFacts(Run& run) {
    std::size_t total = 0;
    for (const std::string& facts : run.looseFacts) {
        total += facts.size();
    }
    run.factsStore.reserve(total);
    for (const std::string& facts : run.looseFacts) {
        run.factsStore += facts;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < run.looseFacts.size(); ++i) {
        const std::size_t size = run.looseFacts[i].size();
        run.tree[i].facts = std::string_view(run.factsStore).substr(start, size);
        start += size;
    }
    std::vector<std::string>().swap(run.looseFacts);
    platform::ReleaseFreeMemory();
}

// Resolves the links of the whole tree; an unchanged page whose links or users changed is
// written again.
void CrossReferenceTree(Run& run) {
    for (std::size_t i = 0; i < run.files.size(); ++i) {
        run.tree[i].hasPage = run.files[i].outcome != Outcome::Failed;
    }
    run.crossReferenced = true;
    run.reference = ResolveTree(run.tree, run.options.jobs, run.options.target);
    const std::vector<std::uint64_t> hashes = LinkHashes(run.tree, run.reference, run.options.jobs);
    for (std::size_t i = 0; i < run.files.size(); ++i) {
        SiteFile& file = run.files[i];
        if (file.outcome == Outcome::Unchanged && hashes[i] != file.linkHash) {
            file.outcome = Outcome::ToWrite;
        }
        file.linkHash = hashes[i];
    }
}

// The bytes each unit compiles from at most: its own and those of every file it includes,
// directly or through other include files, once each.
std::vector<std::uint64_t> CompiledBytesOf(const Run& run) {
    const std::vector<std::uint32_t>& rootOf = run.units->rootOf;
    std::vector<std::uint64_t> compiled(run.files.size(), 0);
    std::vector<std::uint32_t> seenFrom(run.files.size(), kNoTarget);
    std::vector<std::uint32_t> queue;
    for (std::uint32_t unit = 0; unit < run.files.size(); ++unit) {
        if (rootOf[unit] != unit) {
            continue;
        }
        compiled[unit] = run.files[unit].size;
        ForEachIncludedFile(run.reference, unit, seenFrom, queue,
                            [&](std::uint32_t file) { compiled[unit] += run.files[file].size; });
    }
    return compiled;
}

// What writing each page with identifier links takes at most: the first of a unit's pages
// parses the unit with every file it includes.
std::vector<std::uint64_t> LinkSharesOf(const Run& run,
                                        const std::vector<std::uint64_t>& compiled) {
    const std::vector<std::uint32_t>& rootOf = run.units->rootOf;
    std::vector<std::uint64_t> shares(run.files.size(), 0);
    for (std::size_t i = 0; i < run.files.size(); ++i) {
        const std::uint64_t bytes = rootOf[i] != kNoTarget ? compiled[rootOf[i]] : 0;
        shares[i] = ShareOf(run.files[i]) + kLinkingBytesPerByte * bytes;
    }
    return shares;
}

// Converts the sources whose pages are to be written.
void ConvertAll(Run& run) {
    const std::vector<std::uint64_t> compiled =
        run.units != nullptr ? CompiledBytesOf(run) : std::vector<std::uint64_t>{};
    if (run.units != nullptr) {
        run.linkShares = LinkSharesOf(run, compiled);
    }
    std::vector<SiteFile*> work;
    for (SiteFile& file : run.files) {
        if (file.outcome == Outcome::ToWrite) {
            work.push_back(&file);
        }
    }
    const std::size_t total = work.size();
    // With identifier links the pages of a unit's include files are written right after the
    // unit's page, by the same thread: they take the links that the unit's parse made for
    // them, and no thread waits for another's parse.
    std::vector<std::vector<SiteFile*>> followers(run.units != nullptr ? run.files.size() : 0);
    if (run.units != nullptr) {
        std::erase_if(work, [&](SiteFile* file) {
            const std::size_t index = IndexOf(run, *file);
            const std::uint32_t root = run.units->rootOf[index];
            if (root == kNoTarget || root == index || run.files[root].outcome != Outcome::ToWrite) {
                return false;
            }
            followers[root].push_back(file);
            return true;
        });
    }
    // The threads parse the most used units' interfaces first, each taking the next, then
    // go on to pages, which parse their own units while the last of those are parsed. The
    // largest pages, which take longest, start at once: their threads parse the units they
    // meet as they meet them.
    const std::vector<std::uint32_t> first = run.units != nullptr
                                                 ? UnitsToParseFirst(*run.units, compiled)
                                                 : std::vector<std::uint32_t>{};
    std::atomic<std::size_t> nextFirst{0};
    ForEachFile(
        run, std::move(work), true,
        [&](Worker& worker, SiteFile& file) {
            const bool startsAtOnce = ShareOf(run, file) >= kLinkingBudget / kStartsAtOnce;
            for (std::size_t k = startsAtOnce ? first.size() : nextFirst++; k < first.size();
                 k = nextFirst++) {
                ParseUnitInterface(*run.units, first[k]);
            }
            ConvertOne(run, worker, file);
            if (followers.empty()) {
                return;
            }
            for (SiteFile* follower : followers[IndexOf(run, file)]) {
                TrimBuffers(worker);
                ConvertOne(run, worker, *follower);
                run.progress.done += 1;
                run.progress.bytes += follower->size;
            }
        },
        total, run.units != nullptr ? FileOrder::TreeAfterLargest : FileOrder::LargestFirst);
    std::vector<std::uint64_t>().swap(run.linkShares);
    LetGoOfWordTables();
    if (run.units != nullptr) {
        LetGoOfUnits(*run.units);  // the hover and references data need the room now
        platform::ReleaseFreeMemory();
    }
}

// Reads what the search finds in each source whose page this run kept. A source that can no
// longer be read keeps its page, found by its path alone.
void GatherSearch(Run& run) {
    std::vector<SiteFile*> files;
    for (SiteFile& file : run.files) {
        if (file.outcome == Outcome::Unchanged && !file.searched) {
            files.push_back(&file);
        }
    }
    ForEachFile(run, std::move(files), false, [&](Worker& worker, SiteFile& file) {
        std::string reason;
        if (!ReadFileBelow(run.sources, PathOf(run, file), worker.bytes, reason)) {
            return;
        }
        const std::string_view bytes(worker.bytes.data(), worker.bytes.size());
        std::string encoding;
        SearchOf(file) =
            ScanForSearch(bytes, DecodeSource(worker.decoder, bytes, encoding), run.shards);
        file.searched = true;
    });
    LetGoOfWordTables();
}

std::string_view HeadingName(HeadingKind heading) {
    switch (heading) {
        case HeadingKind::Program:
            return "program";
        case HeadingKind::Library:
            return "library";
        case HeadingKind::Package:
            return "package";
        default:
            return "unit";
    }
}

// Adds the data files (search, hover) of paths that the run's list does not hold yet to it,
// and to listed (its entries by path); one that stands there already is not the site's.
void AddDataFiles(Run& run, const std::vector<std::string>& paths,
                  std::unordered_map<std::string, std::uint64_t>& listed) {
    std::vector<std::string_view> unlisted;
    for (const std::string& path : paths) {
        if (!listed.contains(path)) {
            unlisted.push_back(path);
        }
    }
    const std::vector<EntryKind> kinds = KindsInSite(run, unlisted);
    for (std::size_t i = 0; i < unlisted.size(); ++i) {
        if (kinds[i] != EntryKind::Missing) {
            run.foreign.emplace(unlisted[i]);
        } else {
            run.listed.push_back({std::string(unlisted[i]), 0});
            listed.emplace(unlisted[i], 0);
        }
    }
}

// Lists the data files the manifest does not list yet before any is written, and returns
// the entries it then lists, by path.
std::unordered_map<std::string, std::uint64_t> ListDataFiles(
    Run& run, const std::vector<std::string>& paths) {
    std::unordered_map<std::string, std::uint64_t> listed = ByPath(run.listed);
    const std::size_t before = run.listed.size();
    AddDataFiles(run, paths, listed);
    if (run.listed.size() != before) {
        SaveManifest(run, run.listed, true);
    }
    return listed;
}

// Writes a file of the site (an index, the stylesheet) unless the manifest says it already
// holds text; a file there that the manifest does not list is left alone. Adds the file to
// written.
void WriteSiteFile(Run& run, const std::unordered_map<std::string, std::uint64_t>& listed,
                   const std::string& path, std::string_view text,
                   std::vector<FileEntry>& written) {
    const std::string full = InOutput(run, path);
    const auto earlier = listed.find(path);
    const bool wasListed = earlier != listed.end();
    // The directory is opened once, made where it is missing, both to see what stands there
    // and to write.
    std::string reason;
    DirectoryHandle directory;
    const bool opened = OpenSiteDirectory(run, DirectoryOf(path), true, directory, reason);
    const EntryKind kind = opened ? KindOf(directory, NameOf(path)) : EntryKind::Missing;
    if (kind == EntryKind::Link) {
        CloseDirectory(directory);
        Fail(run, full + " is a symbolic link; left alone");
        return;
    }
    if (run.foreign.contains(path)) {
        CloseDirectory(directory);
        Fail(run, full + " exists and was not written by codeglow-site; left alone");
        return;
    }
    const FileEntry entry{path, ContentHash(text)};
    if (wasListed && earlier->second == entry.hash && kind == EntryKind::File) {
        CloseDirectory(directory);
        written.push_back(entry);
        return;
    }
    const bool wrote = opened && WriteFileAtomically(directory, NameOf(path), text, reason);
    CloseDirectory(directory);
    if (!wrote) {
        Fail(run, "cannot write " + full + ": " + reason);
        if (wasListed) {
            written.push_back({path, earlier->second});  // what stands there is still the site's
        }
        return;
    }
    written.push_back(entry);
}

// The search files being written, each file's entries at its place in the paths' order.
struct SearchWriting {
    Run& run;
    const std::unordered_map<std::string, std::uint64_t>& listed;
    std::unordered_map<std::string_view, std::size_t> placeOf{};
    std::vector<std::vector<FileEntry>> writtenBy{};
};

void WriteSearchFile(void* context, SearchDataFile&& file) {
    auto& writing = *static_cast<SearchWriting*>(context);
    const auto place = writing.placeOf.find(file.path);
    if (place == writing.placeOf.end()) {
        Fail(writing.run, "the search data file " + file.path + " was not listed; not written");
        return;
    }
    WriteSiteFile(writing.run, writing.listed, file.path, file.text,
                  writing.writtenBy[place->second]);
}

// Takes what the search found in each source out of the run.
std::vector<SearchSource> TakeSearchSources(Run& run) {
    std::vector<SearchSource> found;
    for (SiteFile& file : run.files) {
        if (file.searched) {
            found.push_back(std::move(file.extras->search));
            file.searched = false;
        }
    }
    return found;
}

// Writes the search box's script and data for the sources with pages, each data file as it
// is made (listed in the manifest before any is written), and returns what was written.
std::vector<FileEntry> WriteSearch(Run& run) {
    GatherSearch(run);
    SearchSite site{.shards = run.shards};
    std::vector<std::uint32_t> idOf(run.files.size(), UINT32_MAX);
    std::vector<std::string> pages;
    pages.reserve(run.files.size());
    for (std::size_t i = 0; i < run.files.size(); ++i) {
        const SiteFile& file = run.files[i];
        if (file.outcome == Outcome::Written || file.outcome == Outcome::Unchanged) {
            idOf[i] = static_cast<std::uint32_t>(site.files.size());
            pages.push_back(PagePathOf(run.tree[i].path));
            const std::string_view path = run.tree[i].path;
            site.files.push_back(
                {path, pages.back(), file.searched ? &file.extras->search : nullptr,
                 !pascal::Fits(pascal::PathFit(run.options.target, DirectoryOf(path)))});
        }
    }
    std::string heading;
    for (const UnitName& unit : run.reference.units) {
        for (const std::uint32_t source : unit.defined) {
            if (idOf[source] != UINT32_MAX) {
                site.units.push_back({unit.name,
                                      HeadingName(HeadingOf(run.tree[source].facts, heading)),
                                      idOf[source]});
            }
        }
    }
    std::vector<std::string> paths = SearchDataPaths(site);
    paths.emplace_back(kSearchScriptName);
    const std::unordered_map<std::string, std::uint64_t> listed = ListDataFiles(run, paths);
    SearchWriting writing{run, listed};
    for (std::size_t i = 0; i < paths.size(); ++i) {
        writing.placeOf.emplace(paths[i], i);
    }
    writing.writtenBy.resize(paths.size());
    WriteSearchFile(&writing,
                    {std::string(kSearchScriptName), SearchScriptFor(NamesPartCount(site))});
    MakeSearchData(site, run.options.jobs, {WriteSearchFile, &writing});
    for (FileEntry& entry : run.searchLinesWritten) {
        if (const auto place = writing.placeOf.find(entry.path); place != writing.placeOf.end()) {
            writing.writtenBy[place->second].push_back(std::move(entry));
        }
    }
    run.searchLinesWritten.clear();
    std::vector<FileEntry> written;
    for (std::vector<FileEntry>& entries : writing.writtenBy) {
        written.insert(written.end(), entries.begin(), entries.end());
    }
    return written;
}

// Writes the hover data and its script (listed in the manifest before any is written) and
// returns what was written.
std::vector<FileEntry> WriteHoverData(Run& run) {
    std::vector<std::string> pagePaths;
    pagePaths.reserve(run.tree.size());
    for (const TreeSource& source : run.tree) {
        pagePaths.push_back(PagePathOf(source.path));
    }
    // The references first: they count each declaration's uses for the hover data.
    const std::vector<XrefFile> references =
        MakeReferenceFiles(run.uses, run.hover, pagePaths, run.options.jobs);
    std::vector<std::string> paths = HoverDataPaths(run.hover);
    for (const XrefFile& file : references) {
        paths.push_back(file.path);
    }
    paths.emplace_back(kXrefScriptName);
    const std::unordered_map<std::string, std::uint64_t> listed = ListDataFiles(run, paths);
    std::vector<std::vector<FileEntry>> writtenBy(paths.size());
    WriteSiteFile(run, listed, paths.back(), XrefScriptFor(run.hover.parts), writtenBy.back());
    ParallelFor(run.hover.parts, run.options.jobs, [&](std::size_t k) {
        WriteSiteFile(run, listed, paths[k],
                      HoverPartText(run.hover, static_cast<std::uint32_t>(k)), writtenBy[k]);
    });
    ParallelFor(references.size(), run.options.jobs, [&](std::size_t k) {
        WriteSiteFile(run, listed, references[k].path, references[k].text,
                      writtenBy[run.hover.parts + k]);
    });
    // Written as the pages were, by whichever thread: listed in the paths' order.
    std::vector<FileEntry> written = std::move(run.linesWritten);
    std::sort(written.begin(), written.end(),
              [](const FileEntry& a, const FileEntry& b) { return a.path < b.path; });
    for (std::vector<FileEntry>& entries : writtenBy) {
        written.insert(written.end(), entries.begin(), entries.end());
    }
    return written;
}

// The indexes being written, and the files each index's writing listed.
struct IndexesWritten {
    Run& run;
    const std::unordered_map<std::string, std::uint64_t>& listed;
    std::mutex lock{};
    std::map<std::size_t, std::vector<FileEntry>> writtenBy{};
};

void WriteIndex(void* context, std::size_t index, const IndexPage& page) {
    IndexesWritten& indexes = *static_cast<IndexesWritten*>(context);
    std::vector<FileEntry> entries;
    WriteSiteFile(indexes.run, indexes.listed, IndexOf(page.directory), page.html, entries);
    const std::lock_guard<std::mutex> guard(indexes.lock);
    indexes.writtenBy[index] = std::move(entries);
}

std::vector<FileEntry> WriteIndexesAndStylesheet(Run& run, const std::vector<FileEntry>& search) {
    std::vector<IndexedFile> indexed;
    indexed.reserve(run.files.size());
    for (const SiteFile& file : run.files) {
        const bool converted =
            file.outcome == Outcome::Written || file.outcome == Outcome::Unchanged;
        indexed.push_back({PathOf(run, file), file.size, file.lines, converted, ProblemOf(file)});
    }
    const std::unordered_map<std::string, std::uint64_t> listed = ByPath(run.listed);
    std::vector<FileEntry> written;
    WriteSiteFile(run, listed, std::string(kStylesheetName), kStylesheet, written);
    WriteSiteFile(run, listed, std::string(kUnitIndexName),
                  BuildUnitIndex(run.siteName, run.tree, run.reference, run.options.search),
                  written);
    // Each index is written as soon as it is made; what was written is listed in the
    // indexes' order, whichever thread finished first.
    IndexesWritten indexes{run, listed};
    const std::size_t made = MakeIndexes(run.siteName, indexed, run.options.jobs,
                                         run.options.search, WriteIndex, &indexes);
    for (std::size_t i = 0; i < made; ++i) {
        const auto entries = indexes.writtenBy.find(i);
        if (entries != indexes.writtenBy.end()) {
            written.insert(written.end(), entries->second.begin(), entries->second.end());
        }
    }
    written.insert(written.end(), search.begin(), search.end());
    const std::unordered_map<std::string, std::uint64_t> kept = ByPath(written);
    // What was listed and not written: a file no longer made, or one planned that a run did
    // not need after all (most sources' lines data), seen on all threads at once.
    std::vector<const FileEntry*> unwritten;
    std::vector<std::string_view> paths;
    for (const FileEntry& earlier : run.listed) {
        if (!kept.contains(earlier.path)) {
            unwritten.push_back(&earlier);
            paths.push_back(earlier.path);
        }
    }
    const std::vector<EntryKind> kinds = KindsInSite(run, paths);
    for (std::size_t i = 0; i < unwritten.size(); ++i) {
        if (kinds[i] != EntryKind::Missing && !RemoveSiteFile(run, unwritten[i]->path)) {
            written.push_back(*unwritten[i]);  // still there, so still listed
        }
    }
    return written;
}

// True when the tree holds exactly the sources of a finished earlier run, each unchanged.
bool SameSources(const Run& run, const std::vector<std::string>& gone) {
    return gone.empty() && run.old.finished && run.old.options == run.optionsKey &&
           run.failures == 0 &&
           std::all_of(run.files.begin(), run.files.end(),
                       [](const SiteFile& f) { return f.outcome == Outcome::Unchanged; });
}

bool NothingChanged(const Run& run, const std::vector<std::string>& gone) {
    if (!SameSources(run, gone) || run.listed.size() != run.old.files.size()) {
        return false;
    }
    std::vector<std::string_view> paths;
    paths.reserve(run.listed.size());
    for (const FileEntry& file : run.listed) {
        paths.push_back(file.path);
    }
    const std::vector<EntryKind> kinds = KindsInSite(run, paths);
    return std::all_of(kinds.begin(), kinds.end(),
                       [](EntryKind kind) { return kind == EntryKind::File; });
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
    summary += std::to_string(run.failures.load()) + " failed, ";
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f s", ElapsedSeconds(run.progress));
    return summary + seconds;
}

// Publishes the tree into the site, whose lock the run holds.
// Moves the walk's sources into the run, their paths into one store: the run holds each
// source's record to the end, so without a heap block of its own.
void TakeSources(Run& run, std::vector<SourceFile>& sources) {
    std::size_t length = 0;
    for (const SourceFile& source : sources) {
        length += source.path.size();
    }
    run.paths.reserve(length);
    run.files.reserve(sources.size());
    run.tree.reserve(sources.size());
    for (SourceFile& source : sources) {
        const std::size_t start = run.paths.size();
        run.paths += source.path;
        run.tree.push_back(
            {std::string_view(run.paths).substr(start, source.path.size()), {}, true});
        SiteFile& file = run.files.emplace_back();
        file.size = source.size;
        file.modifiedNs = source.modifiedNs;
        if (!source.problem.empty()) {
            SetProblem(file, std::move(source.problem));
        }
    }
    std::vector<SourceFile>().swap(sources);
}

int PublishSite(Run& run) {
    const SiteOptions& options = run.options;
    run.siteName = SiteNameOf(options.sourceDir);
    // Everything besides the sources that shapes pages: the version, the decoding, and the
    // site's name, which every page shows.
    run.optionsKey = "codeglow-site " + std::string(kVersion) +
                     " legacy-encoding=" + options.legacyEncoding +
                     " target=" + pascal::TargetName(options.target) + " site=" + run.siteName +
                     (options.search ? " search=on" : " search=off") +
                     (options.identifierLinks ? " identifiers=on" : "");

    // The earlier manifest is read, and the output's files and the tree's sources are
    // looked for, at once.
    bool manifestRead = true;
    std::thread reading([&] {
        manifestRead = !run.hasManifest || ParseManifest(run.oldManifestText, run.old);
        run.savedManifestHash = ContentHash(run.oldManifestText);
        std::string().swap(run.oldManifestText);
    });
    DirectoryIdentity output;
    IdentityOf(run.output, output);
    SourceTree tree = WalkTree({.top = run.sources,
                                .topName = options.sourceDir,
                                .extensions = options.extensions,
                                .skipped = output,
                                .jobs = options.jobs});
    reading.join();
    if (!manifestRead) {
        ReportError(run.progress, InOutput(run, kManifestName) +
                                      " is damaged or of another version; nothing written");
        return kRefused;
    }
    for (const std::string& error : tree.errors) {
        Fail(run, "cannot read the directory " + error);
    }
    for (const std::string& clash : DropCaseClashes(tree.files, options.sourceDir, CaseFolded)) {
        Fail(run, clash);
    }
    TakeSources(run, tree.files);
    platform::ReleaseFreeMemory();  // what the walk held, freed in the main heap
    std::uint64_t totalBytes = 0;
    for (const SiteFile& file : run.files) {
        totalBytes += file.size;
    }
    run.shards = ShardCountFor(totalBytes);
    FindPages(run);
    const std::vector<std::string> gone = Plan(run);
    for (const SiteFile& file : run.files) {
        if (file.outcome == Outcome::Failed) {
            Fail(run, "cannot read " + InSource(run, PathOf(run, file)) + ": " +
                          std::string(ProblemOf(file)));
        }
    }
    // Links reach across the tree, so what every source says is known before a page is
    // written; nothing is written yet.
    // When every source is the one the earlier run saw, every link goes where it went.
    const bool sameSources = SameSources(run, gone);
    if (!sameSources) {
        GatherFacts(run);
        if (platform::BreakRequested()) {
            ReportBreak(run.progress);
            return kUserBreak;
        }
    }
    StoreFacts(run);  // what the facts' scan left freed goes back with the loose facts
    if (!sameSources) {
        KeepEarlierLinkHashes(run);
        CrossReferenceTree(run);
        LinkIdentifiers(run);
        platform::ReleaseFreeMemory();
    }

    // The journal: before a file is written or removed the manifest lists it, so a run that
    // is stopped leaves no file of the site unlisted, and the next one finishes its work.
    std::vector<FileEntry>& listed = run.listed;
    listed = run.old.files;
    const std::unordered_map<std::string, std::uint64_t> earlier = ByPath(run.old.files);
    std::vector<std::string> planned = PlannedFiles(run);
    std::erase_if(planned, [&](const std::string& file) { return earlier.contains(file); });
    const std::vector<EntryKind> plannedKinds = KindsInSite(run, planned);
    for (std::size_t i = 0; i < planned.size(); ++i) {
        if (plannedKinds[i] != EntryKind::Missing) {
            run.foreign.insert(planned[i]);
        } else {
            listed.push_back({planned[i], 0});
        }
    }
    if (run.units != nullptr || options.search) {
        // The lines data, and the search's line lists of most sources, are written with the
        // pages, so they are listed before them.
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < run.files.size(); ++i) {
            if (run.files[i].outcome == Outcome::ToWrite) {
                if (run.units != nullptr) {
                    lines.push_back(LinesDataPath(PagePathOf(run.tree[i].path)));
                }
                if (options.search) {
                    lines.push_back(SearchLinesPath(run.tree[i].path, 0));
                }
            }
        }
        run.dataListed = ByPath(listed);
        AddDataFiles(run, lines, run.dataListed);  // the journal that lists them is saved below
    }
    const bool writesPages = std::any_of(run.files.begin(), run.files.end(), [](const SiteFile& f) {
        return f.outcome == Outcome::ToWrite;
    });
    if (writesPages || !gone.empty() || listed.size() != run.old.files.size()) {
        std::vector<FileEntry> journal = listed;
        for (const std::string& page : gone) {
            journal.push_back({page, 0});
        }
        SaveManifest(run, journal, true);
    }
    RemoveLeftovers(run);
    for (const std::string& page : gone) {
        if (!RemoveSiteFile(run, page)) {
            listed.push_back({page, 0});
        }
    }
    if (!gone.empty()) {
        SaveManifest(run, listed, true);
    }

    ConvertAll(run);
    if (platform::BreakRequested()) {
        SaveManifest(run, listed, true);
        ReportBreak(run.progress);
        return kUserBreak;
    }
    // Indexes follow from the sources' pages alone: when every page is as it was, and every
    // file the manifest lists is there, the site is up to date.
    if (!NothingChanged(run, gone)) {
        if (!run.crossReferenced && !run.files.empty()) {
            CrossReferenceTree(run);  // the unit index needs it
        }
        std::vector<FileEntry> search =
            options.search ? WriteSearch(run) : std::vector<FileEntry>{};
        // What the search found in the sources, hundreds of thousands of blocks, is let go
        // of beside the indexes being written.
        std::thread lettingGo([found = TakeSearchSources(run)]() mutable {
            std::vector<SearchSource>().swap(found);
        });
        if (run.units != nullptr) {
            const std::vector<FileEntry> hover = WriteHoverData(run);
            search.insert(search.end(), hover.begin(), hover.end());
        }
        const std::vector<FileEntry> written = WriteIndexesAndStylesheet(run, search);
        RemoveEmptyDirectories(run);
        // A run that failed somewhere did not finish its work: its manifest stays a journal,
        // so the next run does the work again (and says what fails) rather than finding
        // nothing changed.
        SaveManifest(run, written, run.failures > 0);
        lettingGo.join();
    }
    ReportSummary(run.progress, Summary(run));
    return run.failures > 0 ? kSomethingFailed : 0;
}

}  // namespace

int RunSite(const SiteOptions& options) {
    Run run{.options = options};
    run.progress.terminal = platform::ConsoleIsTerminal();
    run.progress.quiet = options.quiet;
    std::string reason;
    if (!OpenDirectoryAt(options.sourceDir, run.sources, reason)) {
        ReportError(run.progress, options.sourceDir + " is not a directory");
        return kRefused;
    }
    const int refused = CheckOutput(run);
    const int status = refused != 0 ? refused : PublishSite(run);
    Unlock(run.lock);
    CloseDirectory(run.output);
    CloseDirectory(run.sources);
    return status;
}

}  // namespace codeglow::site
