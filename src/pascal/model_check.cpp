/*
 * Follows the index links of a parsed model and returns a short text for the first record that
 * does not fit, such as "scope 3", or an empty string. ModelProblem first asks for at least one
 * scope and one file, then runs the checks of scopes, declarations, types with signatures, and
 * references with arguments and uses entries. Each check walks its tables in index order and tests
 * an index or list range before reading through it, so a broken model can be examined too. The
 * model is only read, and no state is kept between calls.
 */
#include "pascal/model_check.h"

#include <cstdint>
#include <string_view>

namespace codeglow::pascal {

namespace {

// kNone stands for an absent link and passes. Where a link is required, such as a declaration's
// scope, the callers compare with the table size directly instead.
bool InRange(std::uint32_t index, std::size_t size) {
    return index == kNone || index < size;
}

// The test of first comes before the subtraction, which would wrap otherwise; adding first and
// count could wrap as well. With size 10, first 8 fits a count of 2 but not 3, and first 10 fits
// only an empty list.
bool ListFits(std::uint32_t first, std::uint32_t count, std::size_t size) {
    return first <= size && count <= size - first;
}

std::string Problem(std::string_view what, std::size_t index) {
    return std::string(what) + " " + std::to_string(index);
}

// The name lies inside its file's text, on the line and at the column its position says.
bool NameAt(const SourceModel& model, std::string_view name, const SourcePos& pos) {
    if (pos.file >= model.files.size()) {
        return false;
    }
    const std::string_view text = model.files[pos.file].text;
    // Addresses are compared, not letters: a copy of the name held elsewhere fails even when its
    // text is equal.
    if (name.empty() || name.data() < text.data() ||
        name.data() + name.size() > text.data() + text.size()) {
        return false;
    }
    const auto offset = static_cast<std::size_t>(name.data() - text.data());
    // Going back column bytes must reach the start of the file or a byte just after a line end. In
    // "a;\nx foo", foo is at offset 5: column 2 looks at byte 2, the line feed, and passes, while
    // column 1 looks at the "x" and fails.
    return offset >= pos.column && (offset == pos.column || text[offset - pos.column - 1] == '\n' ||
                                    text[offset - pos.column - 1] == '\r');
}

std::string ScopeProblem(const SourceModel& model) {
    for (std::size_t i = 0; i < model.scopes.size(); ++i) {
        const Scope& scope = model.scopes[i];
        // Scope 0 is the root, and a later scope's parent has a smaller index. Walking up the
        // parents therefore ends at scope 0 and cannot loop.
        const bool parentOk = i == 0 ? scope.parent == kNone : scope.parent < i;
        if (!parentOk || !InRange(scope.owner, model.declarations.size()) ||
            !InRange(scope.helperFor, model.types.size()) ||
            !InRange(scope.qualifier, model.references.size()) ||
            !InRange(scope.subject, model.references.size()) ||
            !ListFits(scope.firstAncestor, scope.ancestorCount, model.lists.size())) {
            return Problem("scope", i);
        }
        // An ancestor has to be a real type, so kNone gets no exception here.
        for (std::uint32_t k = 0; k < scope.ancestorCount; ++k) {
            if (model.lists[scope.firstAncestor + k] >= model.types.size()) {
                return Problem("ancestor of scope", i);
            }
        }
    }
    return {};
}

std::string DeclarationProblem(const SourceModel& model) {
    for (std::size_t i = 0; i < model.declarations.size(); ++i) {
        const Declaration& decl = model.declarations[i];
        // An implicit declaration's name need not lie in the source text, so it is only required
        // to be non-empty and to give an existing file.
        const bool named = (decl.flags & kImplicit) != 0
                               ? !decl.name.empty() && decl.pos.file < model.files.size()
                               : NameAt(model, decl.name, decl.pos);
        if (!named || decl.scope >= model.scopes.size() ||
            !InRange(decl.opens, model.scopes.size()) || !InRange(decl.type, model.types.size()) ||
            !InRange(decl.signature, model.signatures.size()) ||
            !InRange(decl.owner, model.declarations.size())) {
            return Problem("declaration", i);
        }
    }
    return {};
}

std::string TypeProblem(const SourceModel& model) {
    for (std::size_t i = 0; i < model.types.size(); ++i) {
        const TypeExpr& type = model.types[i];
        if (!InRange(type.ref, model.references.size()) ||
            !InRange(type.element, model.types.size()) ||
            !InRange(type.scope, model.scopes.size()) ||
            !InRange(type.signature, model.signatures.size())) {
            return Problem("type", i);
        }
        // Only these two forms have first and count read as a list; for other forms the two fields
        // are not looked at.
        const bool listed = type.form == TypeForm::Specialized || type.form == TypeForm::Enum;
        if (!listed) {
            continue;
        }
        if (!ListFits(type.first, type.count, model.lists.size())) {
            return Problem("list of type", i);
        }
        // The shared lists table holds indexes into different tables, and the form tells which.
        // With 10 declarations and 5 types, entry 7 is valid for an enum but not for a
        // specialization.
        const std::size_t bound =
            type.form == TypeForm::Enum ? model.declarations.size() : model.types.size();
        for (std::uint32_t k = 0; k < type.count; ++k) {
            if (model.lists[type.first + k] >= bound) {
                return Problem("list entry of type", i);
            }
        }
    }
    for (std::size_t i = 0; i < model.signatures.size(); ++i) {
        const Signature& sig = model.signatures[i];
        if (!ListFits(sig.firstParameter, sig.parameterCount, model.lists.size()) ||
            sig.defaultCount > sig.parameterCount || !InRange(sig.result, model.types.size())) {
            return Problem("signature", i);
        }
        for (std::uint32_t k = 0; k < sig.parameterCount; ++k) {
            // The bound has to be tested before the kind is read. A parameter list may name only
            // declarations of kind Parameter.
            const std::uint32_t param = model.lists[sig.firstParameter + k];
            if (param >= model.declarations.size() ||
                model.declarations[param].kind != DeclKind::Parameter) {
                return Problem("parameter of signature", i);
            }
        }
    }
    return {};
}

std::string ReferenceProblem(const SourceModel& model) {
    for (std::size_t i = 0; i < model.references.size(); ++i) {
        const Reference& ref = model.references[i];
        // A base comes before the reference that uses it, so following a chain such as a.b.c back
        // to its first name ends.
        const bool baseOk = ref.base == kNone || ref.base < i;
        // This holds both ways: a Declaring reference must name its declaration, and one of
        // another reach must have none. The argument range is tested only when firstArgument is
        // set.
        const bool declaring = ref.reach == Reach::Declaring;
        if (!NameAt(model, ref.name, ref.pos) || ref.scope >= model.scopes.size() || !baseOk ||
            declaring != (ref.declaration != kNone) ||
            !InRange(ref.declaration, model.declarations.size()) ||
            (ref.firstArgument != kNone &&
             !ListFits(ref.firstArgument, ref.argumentCount, model.arguments.size()))) {
            return Problem("reference", i);
        }
    }
    for (std::size_t i = 0; i < model.arguments.size(); ++i) {
        if (!InRange(model.arguments[i].reference, model.references.size())) {
            return Problem("argument", i);
        }
    }
    for (std::size_t i = 0; i < model.uses.size(); ++i) {
        const UsesEntry& entry = model.uses[i];
        // Both links of a uses entry are required, unlike an argument's reference, which may be
        // kNone.
        if (entry.reference >= model.references.size() || entry.scope >= model.scopes.size()) {
            return Problem("uses entry", i);
        }
    }
    return {};
}

}  // namespace

std::string ModelProblem(const SourceModel& model) {
    // The checks below loop over the tables and would find nothing wrong in empty ones, so this
    // case is caught here.
    if (model.scopes.empty() || model.files.empty()) {
        return "no outermost scope or no source file";
    }
    if (!InRange(model.module, model.declarations.size())) {
        return "module";
    }
    // The first problem ends the search, so a bad scope hides a bad type until it is mended.
    for (auto check : {ScopeProblem, DeclarationProblem, TypeProblem, ReferenceProblem}) {
        std::string problem = check(model);
        if (!problem.empty()) {
            return problem;
        }
    }
    return {};
}

}  // namespace codeglow::pascal
