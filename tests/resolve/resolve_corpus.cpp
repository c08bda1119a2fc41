// Resolves every name of real code: each source below the given directories of a Free
// Pascal tree, with the units it uses (through the site's cross reference, as a site of
// the tree links them for x86_64-linux) and their include files, and the System and
// ObjPas units. Prints, per directory, how many names of compiled code there are (less
// the compiler's own names), how many link, and the share; and every link whose
// declaration is of another name, which is a fault.
//
//   codeglow_resolve_corpus TREE DIR...    (DIR relative to TREE, as rtl/objpas)
//
// Exit status 1 when a link names another name, 77 when TREE is missing.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "codeglow/ascii_case.h"
#include "pascal/declaration_parser.h"
#include "pascal/target.h"
#include "resolve/compiler_names.h"
#include "resolve/interface_only.h"
#include "resolve/name_resolver.h"
#include "site/cross_reference.h"
#include "site/identifier_links.h"
#include "site/link_finder.h"
#include "site/packed_facts.h"

namespace fs = std::filesystem;
using namespace codeglow;

namespace {

constexpr int kSkipped = 77;

bool IsSourceName(const fs::path& path) {
    const std::string ext = LowerAscii(path.extension().string());
    return ext == ".pas" || ext == ".pp" || ext == ".inc" || ext == ".lpr" || ext == ".dpr";
}

// A source as the site gives it to the parser: a UTF-8 byte order mark is the decoder's to
// take off.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    std::string text = out.str();
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.erase(0, 3);
    }
    return text;
}

/// The tree as the site sees it: its sources, their facts and where their names link.
struct Tree {
    fs::path root;
    std::vector<std::string> paths;  ///< relative, sorted
    std::vector<site::PackedFacts> facts;
    std::vector<site::SourceFacts> unpacked;
    site::CrossReference links;
};

/// The tree's sources as the site's cross reference sees them; views into tree, which
/// must stay where it is.
std::vector<site::TreeSource> SourcesOf(const Tree& tree) {
    std::vector<site::TreeSource> sources;
    for (std::size_t i = 0; i < tree.paths.size(); ++i) {
        sources.push_back({tree.paths[i], tree.facts[i].text, true});
    }
    return sources;
}

Tree ReadTree(const fs::path& root) {
    Tree tree;
    tree.root = root;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && IsSourceName(entry.path())) {
            tree.paths.push_back(fs::relative(entry.path(), root).generic_string());
        }
    }
    std::sort(tree.paths.begin(), tree.paths.end());
    for (const std::string& path : tree.paths) {
        site::SourceFacts facts = site::FindFacts(ReadText(root / path));
        tree.facts.push_back(site::PackFacts(facts));
        tree.unpacked.push_back(std::move(facts));
    }
    tree.links = site::ResolveTree(SourcesOf(tree), 8, pascal::kDefaultTarget);
    return tree;
}

/// One parsed unit: its model and the texts and tree sources of its files.
struct Parsed {
    std::deque<std::string> texts;
    std::vector<std::uint32_t> files;  ///< per SourceFile: the tree source
    pascal::SourceModel model;
    resolve::NameIndex names;
    std::string keptNames;  ///< a unit cut to its interface: the names it keeps
};

struct IncludeContext {
    const Tree* tree = nullptr;
    Parsed* parsed = nullptr;
};

pascal::IncludeText ReadInclude(void* context, std::string_view name, std::uint16_t from) {
    auto& ctx = *static_cast<IncludeContext*>(context);
    const std::uint32_t source = ctx.parsed->files[from < ctx.parsed->files.size() ? from : 0];
    const site::SourceFacts& facts = ctx.tree->unpacked[source];
    const auto& targets = ctx.tree->links.includes[source];
    for (std::size_t k = 0; k < facts.includes.size() && k < targets.size(); ++k) {
        if (facts.includes[k].name == name && targets[k] != site::kNoTarget) {
            ctx.parsed->files.push_back(targets[k]);
            ctx.parsed->texts.push_back(ReadText(ctx.tree->root / ctx.tree->paths[targets[k]]));
            return {true, ctx.parsed->texts.back()};
        }
    }
    return {};
}

/// The units parsed so far, cut to their interfaces, by tree source, kept for every
/// source that uses them again.
struct Library {
    const Tree* tree = nullptr;
    double parseSeconds = 0;  ///< reading and parsing units, and their name indexes
    pascal::ConditionalState start{};
    std::map<std::uint32_t, std::unique_ptr<Parsed>> parsed;
};

/// source parsed whole (with its include files), or cut to its interface.
std::unique_ptr<Parsed> Parse(Library& library, std::uint32_t source, bool interfaceOnly) {
    const auto began = std::chrono::steady_clock::now();
    auto parsed = std::make_unique<Parsed>();
    parsed->files.push_back(source);
    parsed->texts.push_back(ReadText(library.tree->root / library.tree->paths[source]));
    IncludeContext context{library.tree, parsed.get()};
    pascal::ParseOptions options;
    options.conditions = library.start;
    options.lex.readInclude = ReadInclude;
    options.lex.includeContext = &context;
    pascal::ParseSource(parsed->texts.front(), options, parsed->model);
    if (interfaceOnly) {
        resolve::KeepInterfaceOnly(parsed->model, parsed->keptNames);
        std::deque<std::string>().swap(parsed->texts);
    }
    parsed->names = resolve::MakeNameIndex(parsed->model);
    library.parseSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return parsed;
}

const Parsed& UnitInterface(Library& library, std::uint32_t source) {
    std::unique_ptr<Parsed>& slot = library.parsed[source];
    if (!slot) {
        slot = Parse(library, source, true);
    }
    return *slot;
}

std::size_t BytesHeld(const Library& library) {
    std::size_t bytes = 0;
    for (const auto& [source, parsed] : library.parsed) {
        bytes += resolve::ModelBytes(parsed->model) + parsed->keptNames.capacity() +
                 parsed->names.entries.capacity() * sizeof(resolve::NameEntry);
    }
    return bytes;
}

/// A source and what it needs: the units its uses clauses reach, theirs in turn, and the
/// implicit units.
struct Closure {
    const Tree* tree = nullptr;
    std::vector<std::uint32_t> sources;             ///< per model: the tree source
    std::map<std::uint32_t, std::uint32_t> models;  ///< tree source -> model
    std::uint32_t system = resolve::kNone;
    std::uint32_t objpas = resolve::kNone;
};

std::uint32_t FindUnit(void* context, std::uint32_t fromModel, std::string_view name) {
    const auto& closure = *static_cast<const Closure*>(context);
    if (fromModel == resolve::kNone) {
        const std::uint32_t source = EqualsIgnoringAsciiCase(name, "system")   ? closure.system
                                     : EqualsIgnoringAsciiCase(name, "objpas") ? closure.objpas
                                                                               : resolve::kNone;
        const auto it = closure.models.find(source);
        return it == closure.models.end() ? resolve::kNone : it->second;
    }
    const std::uint32_t from = closure.sources[fromModel];
    const site::SourceFacts& facts = closure.tree->unpacked[from];
    const auto& targets = closure.tree->links.uses[from];
    for (std::size_t k = 0; k < facts.uses.size() && k < targets.size(); ++k) {
        if (EqualsIgnoringAsciiCase(facts.uses[k].name, name)) {
            const auto it = closure.models.find(targets[k]);
            return it == closure.models.end() ? resolve::kNone : it->second;
        }
    }
    return resolve::kNone;
}

void AddToClosure(Closure& closure, std::uint32_t source) {
    std::vector<std::uint32_t> waiting{source};
    while (!waiting.empty()) {
        const std::uint32_t next = waiting.back();
        waiting.pop_back();
        if (next == site::kNoTarget || closure.models.count(next) != 0) {
            continue;
        }
        closure.models[next] = static_cast<std::uint32_t>(closure.sources.size());
        closure.sources.push_back(next);
        for (const std::uint32_t used : closure.tree->links.uses[next]) {
            waiting.push_back(used);
        }
    }
}

struct Counts {
    std::uint64_t names = 0;
    std::uint64_t linked = 0;
};

bool Counted(const pascal::Reference& ref) {
    return (ref.flags & pascal::kActive) != 0 && (ref.flags & pascal::kInactiveCode) == 0 &&
           ref.reach != pascal::Reach::Declaring && ref.reach != pascal::Reach::BareInherited &&
           !resolve::IsCompilerName(ref.name);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TREE DIR...\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    if (!fs::is_directory(root)) {
        std::printf("SKIPPED: %s is not installed (apt-get install fpc-source)\n", argv[1]);
        return kSkipped;
    }
    const auto began = std::chrono::steady_clock::now();
    const Tree tree = ReadTree(root);
    const double treeSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    Library library;
    library.tree = &tree;
    library.start = pascal::StartConditionals(pascal::TargetDefines(pascal::kDefaultTarget));
    const std::vector<site::TreeSource> sources = SourcesOf(tree);
    const std::uint32_t system =
        site::ImplicitUnit(sources, tree.links, pascal::kDefaultTarget, "system");
    const std::uint32_t objpas =
        site::ImplicitUnit(sources, tree.links, pascal::kDefaultTarget, "objpas");

    std::map<std::string, Counts> byDirectory;
    // CODEGLOW_SHOW_UNLINKED=N: the N names most often left unlinked, with how they are
    // reached, to see what the resolver does not know yet.
    const char* show = std::getenv("CODEGLOW_SHOW_UNLINKED");
    const bool showUnlinked = show != nullptr;
    std::map<std::string, std::uint64_t> unlinked;
    std::uint64_t wrong = 0;
    for (int a = 2; a < argc; ++a) {
        const std::string dir = std::string(argv[a]) + "/";
        for (std::uint32_t source = 0; source < tree.paths.size(); ++source) {
            const std::string& path = tree.paths[source];
            if (path.compare(0, dir.size(), dir) != 0 ||
                LowerAscii(fs::path(path).extension().string()) == ".inc") {
                continue;
            }
            Closure closure;
            closure.tree = &tree;
            closure.system = system;
            closure.objpas = objpas;
            AddToClosure(closure, source);
            AddToClosure(closure, system);
            AddToClosure(closure, objpas);
            // The source whole; the units it uses as other units see them.
            const std::unique_ptr<Parsed> own = Parse(library, source, false);
            resolve::ModelSet set;
            for (const std::uint32_t member : closure.sources) {
                const Parsed& parsed = member == source ? *own : UnitInterface(library, member);
                set.models.push_back(&parsed.model);
                set.indexes.push_back(&parsed.names);
            }
            set.findUnit = FindUnit;
            set.context = &closure;
            resolve::Resolver resolver = resolve::MakeResolver(set);
            const pascal::SourceModel& model = *set.models[0];
            Counts& counts = byDirectory[fs::path(path).parent_path().generic_string()];
            for (std::uint32_t r = 0; r < model.references.size(); ++r) {
                const pascal::Reference& ref = model.references[r];
                if (!Counted(ref)) {
                    continue;
                }
                ++counts.names;
                const resolve::Target t = resolve::ResolveReference(resolver, 0, r);
                if (!t.found()) {
                    if (showUnlinked) {
                        ++unlinked[LowerAscii(ref.name) + " " +
                                   std::to_string(static_cast<int>(ref.reach)) + " " +
                                   std::to_string(static_cast<int>(ref.context))];
                    }
                    continue;
                }
                ++counts.linked;
                const pascal::Declaration& decl = set.models[t.model]->declarations[t.declaration];
                if (decl.kind != pascal::DeclKind::Module &&
                    !EqualsIgnoringAsciiCase(decl.name, ref.name)) {
                    ++wrong;
                    std::printf("FAILED %s:%u:%u %.*s linked to %.*s\n", path.c_str(), ref.pos.line,
                                ref.pos.column + 1, static_cast<int>(ref.name.size()),
                                ref.name.data(), static_cast<int>(decl.name.size()),
                                decl.name.data());
                }
            }
        }
    }
    Counts all;
    for (const auto& [dir, counts] : byDirectory) {
        std::printf("%-48s %8llu names %8llu linked %5.1f%%\n", dir.c_str(),
                    static_cast<unsigned long long>(counts.names),
                    static_cast<unsigned long long>(counts.linked),
                    counts.names == 0 ? 0.0 : 100.0 * counts.linked / counts.names);
        all.names += counts.names;
        all.linked += counts.linked;
    }
    if (showUnlinked) {
        std::vector<std::pair<std::uint64_t, std::string>> top;
        for (const auto& [name, count] : unlinked) {
            top.push_back({count, name});
        }
        std::sort(top.rbegin(), top.rend());
        top.resize(std::min<std::size_t>(top.size(), std::strtoul(show, nullptr, 10)));
        for (const auto& [count, name] : top) {
            std::printf("unlinked %8llu %s\n", static_cast<unsigned long long>(count),
                        name.c_str());
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("%-48s %8llu names %8llu linked %5.1f%%\n", "all",
                static_cast<unsigned long long>(all.names),
                static_cast<unsigned long long>(all.linked),
                all.names == 0 ? 0.0 : 100.0 * all.linked / all.names);
    std::printf(
        "%.1f s in all: the tree's facts and cross reference %.1f s, sources and the "
        "units they use read and parsed %.1f s, names resolved %.1f s\n",
        seconds, treeSeconds, library.parseSeconds, seconds - treeSeconds - library.parseSeconds);
    std::printf("%zu units' interfaces kept: %.1f MiB\n", library.parsed.size(),
                static_cast<double>(BytesHeld(library)) / (1024.0 * 1024.0));
    return wrong == 0 ? 0 : 1;
}
