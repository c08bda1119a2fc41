#pragma once

// Small sources parsed, and their models written as lines a table of cases can spell out:
// "Field FCount @ClassBody", "Create AfterDot Code @Routine .TFoo (1)".

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "pascal/declaration_parser.h"
#include "pascal/model_check.h"
#include "pascal/source_model.h"

namespace codeglow::pascal::test {

/// Names a parameterized case by its name field.
struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

inline SourceModel Parse(std::string_view source, CompilerMode mode = CompilerMode::ObjFpc,
                         const std::vector<std::string>& defines = {}) {
    ParseOptions options;
    options.conditions = StartConditionals(defines, mode);
    return ParseSource(source, options);
}

inline const char* KindName(ScopeKind kind) {
    constexpr const char* kNames[] = {
        "Fragment",      "Program",       "UnitInterface", "UnitImplementation", "Routine",
        "Signature",     "GenericParams", "ClassBody",     "ObjectBody",         "RecordBody",
        "InterfaceBody", "HelperBody",    "With",          "ExceptHandler",      "Block"};
    return kNames[static_cast<int>(kind)];
}

inline const char* KindName(DeclKind kind) {
    constexpr const char* kNames[] = {
        "Module", "Const",     "ResourceString", "Type",         "Var",          "ThreadVar",
        "Local",  "Field",     "Property",       "Method",       "Routine",      "Parameter",
        "Result", "EnumValue", "Label",          "GenericParam", "ExceptionVar", "ForVar"};
    return kNames[static_cast<int>(kind)];
}

inline const char* KindName(Reach reach) {
    constexpr const char* kNames[] = {"Plain", "AfterDot", "AfterInherited", "BareInherited",
                                      "Declaring"};
    return kNames[static_cast<int>(reach)];
}

inline const char* KindName(RefContext context) {
    constexpr const char* kNames[] = {"Code",  "Type",           "UnitName",
                                      "Label", "PropertyAccess", "RecordField"};
    return kNames[static_cast<int>(context)];
}

/// "Kind Name @ScopeKind" for each declaration, in order.
inline std::vector<std::string> Declarations(const SourceModel& model) {
    std::vector<std::string> lines;
    for (const Declaration& decl : model.declarations) {
        lines.push_back(std::string(KindName(decl.kind)) + " " + std::string(decl.name) + " @" +
                        KindName(model.scopes[decl.scope].kind));
    }
    return lines;
}

/// What follows a reference: "(2)" a call with two arguments, "[]" an index, "^" a
/// dereference.
inline std::string PostfixText(const Reference& ref) {
    std::string text;
    bool firstCall = true;
    for (unsigned i = 0; i < 8 && PostfixAt(ref.postfix, i) != kPostfixEnd; ++i) {
        switch (PostfixAt(ref.postfix, i)) {
            case kCall:
                text += firstCall ? "(" + std::to_string(ref.argumentCount) + ")" : "(.)";
                firstCall = false;
                break;
            case kIndex:
                text += "[]";
                break;
            default:
                text += "^";
                break;
        }
    }
    return text;
}

/// "Name Reach Context @ScopeKind", then " .Base" for a base, the postfix, " :=" for an
/// assignment target, " <n>" for n type arguments, for each reference that is not a
/// declaring name, in order.
inline std::vector<std::string> Uses(const SourceModel& model) {
    std::vector<std::string> lines;
    for (const Reference& ref : model.references) {
        if (ref.reach == Reach::Declaring) {
            continue;
        }
        std::string line = std::string(ref.name) + " " + KindName(ref.reach) + " " +
                           KindName(ref.context) + " @" + KindName(model.scopes[ref.scope].kind);
        if (ref.base != kNone) {
            line += " ." + std::string(model.references[ref.base].name);
        }
        const std::string postfix = PostfixText(ref);
        if (!postfix.empty()) {
            line += " " + postfix;
        }
        if ((ref.flags & kAssignTarget) != 0) {
            line += " :=";
        }
        if ((ref.flags & kSpecialized) != 0) {
            line += " <" + std::to_string(ref.typeArgumentCount) + ">";
        }
        lines.push_back(line);
    }
    return lines;
}

/// The scopes' kinds, in order.
inline std::vector<std::string> ScopeKinds(const SourceModel& model) {
    std::vector<std::string> kinds;
    for (const Scope& scope : model.scopes) {
        kinds.emplace_back(KindName(scope.kind));
    }
    return kinds;
}

/// The first declaration named name (exact case), or nullptr.
inline const Declaration* Find(const SourceModel& model, std::string_view name,
                               std::size_t nth = 0) {
    for (const Declaration& decl : model.declarations) {
        if (decl.name == name && nth-- == 0) {
            return &decl;
        }
    }
    return nullptr;
}

/// The index of the first non-declaring reference named name, or kNone.
inline std::uint32_t FindUse(const SourceModel& model, std::string_view name, std::size_t nth = 0) {
    for (std::size_t i = 0; i < model.references.size(); ++i) {
        const Reference& ref = model.references[i];
        if (ref.reach != Reach::Declaring && ref.name == name && nth-- == 0) {
            return static_cast<std::uint32_t>(i);
        }
    }
    return kNone;
}

}  // namespace codeglow::pascal::test
