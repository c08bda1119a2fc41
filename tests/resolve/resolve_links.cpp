// Resolves every name of the fixture projects (one folder each, its units found by file
// name in the folder and below, its include files beside the including file or anywhere
// in the project, as the fixtures are compiled) and prints one line per resolved use:
//
//   use-file <TAB> line <TAB> column <TAB> name <TAB> kind <TAB> decl-file <TAB> line <TAB>
//   column <TAB> name
//
// with 1-based byte columns at the name's first byte (an "&" included). kind is the
// declaration's kind; for a function's result it is "result" and the declaration is the
// function's. check_links.py reads this against the table the compiler proved.
// With --interfaces, each source's names are resolved with every other unit cut to what
// other units see of it (its interface part, without its texts), as on a tree.

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "codeglow/ascii_case.h"
#include "pascal/declaration_parser.h"
#include "pascal/target.h"
#include "resolve/interface_only.h"
#include "resolve/name_resolver.h"

namespace fs = std::filesystem;
using namespace codeglow;
using namespace codeglow::pascal;

namespace {

struct Project {
    fs::path root;
    std::vector<fs::path> sources;          ///< .pas, .pp, .lpr: the program and its units
    std::map<std::string, fs::path> files;  ///< every file by its lower-case name
    std::deque<std::string> texts;
    std::vector<SourceModel> models;
    std::vector<std::vector<fs::path>> paths;    ///< per model, per SourceFile
    std::map<std::string, std::uint32_t> units;  ///< lower-case file stem -> model
    ConditionalState start{};                    ///< fpc's defines for x86_64-linux
};

struct IncludeContext {
    Project* project = nullptr;
    std::vector<fs::path>* paths = nullptr;
};

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

IncludeText ReadInclude(void* context, std::string_view name, std::uint16_t from) {
    auto& ctx = *static_cast<IncludeContext*>(context);
    std::string wanted(name);
    std::replace(wanted.begin(), wanted.end(), '\\', '/');
    const fs::path& including = (*ctx.paths)[from < ctx.paths->size() ? from : 0];
    fs::path found;
    std::error_code error;
    if (fs::is_regular_file(including.parent_path() / wanted, error)) {
        found = including.parent_path() / wanted;
    } else {
        const auto it = ctx.project->files.find(LowerAscii(fs::path(wanted).filename().string()));
        if (it == ctx.project->files.end()) {
            return {};
        }
        found = it->second;
    }
    ctx.paths->push_back(found);
    ctx.project->texts.push_back(ReadText(found));
    return {true, ctx.project->texts.back()};
}

std::uint32_t FindUnit(void* context, std::uint32_t, std::string_view name) {
    const auto& project = *static_cast<const Project*>(context);
    const auto it = project.units.find(LowerAscii(name));
    return it == project.units.end() ? resolve::kNone : it->second;
}

void LoadProject(Project& project) {
    for (const auto& entry : fs::recursive_directory_iterator(project.root)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const fs::path& path = entry.path();
        project.files[LowerAscii(path.filename().string())] = path;
        const std::string ext = LowerAscii(path.extension().string());
        if (ext == ".pas" || ext == ".pp" || ext == ".lpr") {
            project.sources.push_back(path);
        }
    }
    std::sort(project.sources.begin(), project.sources.end());
    project.models.resize(project.sources.size());
    project.paths.resize(project.sources.size());
    for (std::uint32_t i = 0; i < project.sources.size(); ++i) {
        const fs::path& path = project.sources[i];
        project.texts.push_back(ReadText(path));
        project.paths[i].push_back(path);
        IncludeContext context{&project, &project.paths[i]};
        ParseOptions options;
        options.conditions = project.start;
        options.lex.readInclude = ReadInclude;
        options.lex.includeContext = &context;
        ParseSource(project.texts.back(), options, project.models[i]);
        project.units[LowerAscii(path.stem().string())] = i;
    }
}

std::string Where(const Project& project, std::uint32_t model, const SourcePos& pos, bool escaped) {
    const fs::path& path = project.paths[model][pos.file];
    const std::string relative = fs::relative(path, project.root.parent_path()).generic_string();
    return relative + "\t" + std::to_string(pos.line) + "\t" +
           std::to_string(pos.column + 1 - (escaped ? 1 : 0));
}

const char* KindName(DeclKind kind) {
    static const char* const kNames[] = {
        "module", "const",     "resourcestring", "type",         "var",          "threadvar",
        "local",  "field",     "property",       "method",       "routine",      "parameter",
        "result", "enumvalue", "label",          "genericparam", "exceptionvar", "forvar"};
    return kNames[static_cast<unsigned>(kind)];
}

/// The links of the names of every model, or only of model only.
void PrintLinks(const Project& project, resolve::Resolver& resolver,
                std::uint32_t only = resolve::kNone) {
    for (std::uint32_t m = 0; m < project.models.size(); ++m) {
        if (only != resolve::kNone && m != only) {
            continue;
        }
        const SourceModel& model = project.models[m];
        for (std::uint32_t r = 0; r < model.references.size(); ++r) {
            const Reference& ref = model.references[r];
            if (ref.reach == Reach::Declaring) {
                continue;
            }
            resolve::Target t = resolve::ResolveReference(resolver, m, r);
            if (!t.found()) {
                continue;
            }
            const Declaration* decl = &project.models[t.model].declarations[t.declaration];
            const char* kind = KindName(decl->kind);
            if (decl->kind == DeclKind::Result && decl->owner != resolve::kNone) {
                kind = "result";
                const resolve::Target owner{t.model, decl->owner};
                t = resolve::HeadingOf(resolver, owner);
                t = t.found() ? t : owner;
                decl = &project.models[t.model].declarations[t.declaration];
            }
            std::printf(
                "%s\t%.*s\t%s\t%s\t%.*s\n",
                Where(project, m, ref.pos, (ref.flags & kEscaped) != 0).c_str(),
                static_cast<int>(ref.name.size()), ref.name.data(), kind,
                Where(project, t.model, decl->pos, (decl->flags & kEscapedName) != 0).c_str(),
                static_cast<int>(decl->name.size()), decl->name.data());
        }
    }
}

}  // namespace

/// Each model's names resolved with every other unit cut to its interface, as a tree's
/// sources are resolved against the units they use.
void PrintLinksAgainstInterfaces(const Project& project) {
    std::vector<SourceModel> interfaces = project.models;
    std::vector<std::string> names(interfaces.size());
    for (std::size_t i = 0; i < interfaces.size(); ++i) {
        resolve::KeepInterfaceOnly(interfaces[i], names[i]);
    }
    for (std::uint32_t m = 0; m < project.models.size(); ++m) {
        resolve::ModelSet set;
        for (std::uint32_t i = 0; i < project.models.size(); ++i) {
            set.models.push_back(i == m ? &project.models[i] : &interfaces[i]);
        }
        set.findUnit = FindUnit;
        set.context = const_cast<Project*>(&project);
        resolve::Resolver resolver = resolve::MakeResolver(set);
        PrintLinks(project, resolver, m);
    }
}

int main(int argc, char** argv) {
    const bool againstInterfaces = argc == 3 && std::string_view(argv[1]) == "--interfaces";
    if (argc != 2 && !againstInterfaces) {
        std::fprintf(stderr, "usage: %s [--interfaces] FIXTURES_DIR\n", argv[0]);
        return 2;
    }
    std::vector<fs::path> roots;
    for (const auto& entry : fs::directory_iterator(argv[argc - 1])) {
        if (entry.is_directory()) {
            roots.push_back(entry.path());
        }
    }
    std::sort(roots.begin(), roots.end());
    for (const fs::path& root : roots) {
        Project project;
        project.root = root;
        pascal::Target target;
        ParseTarget("x86_64-linux", target);
        project.start = StartConditionals(TargetDefines(target));
        LoadProject(project);
        if (againstInterfaces) {
            PrintLinksAgainstInterfaces(project);
            continue;
        }
        resolve::ModelSet set;
        for (const SourceModel& model : project.models) {
            set.models.push_back(&model);
        }
        set.findUnit = FindUnit;
        set.context = &project;
        resolve::Resolver resolver = resolve::MakeResolver(set);
        PrintLinks(project, resolver);
    }
    return 0;
}
