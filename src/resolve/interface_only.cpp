#include "resolve/interface_only.h"

#include <vector>

namespace codeglow::resolve {

using pascal::kNone;
using pascal::PartEnd;
using pascal::SourceModel;

namespace {

template <typename Record>
void CutTo(std::vector<Record>& records, std::uint32_t count) {
    if (records.size() > count) {
        records.resize(count);
    }
    records.shrink_to_fit();
}

/// An index past the cut points at nothing now.
void Bound(std::uint32_t& index, std::uint32_t count) {
    if (index != kNone && index >= count) {
        index = kNone;
    }
}

void BoundIndexes(SourceModel& m, const PartEnd& end) {
    Bound(m.module, end.declarations);
    for (pascal::Scope& scope : m.scopes) {
        Bound(scope.parent, end.scopes);
        Bound(scope.owner, end.declarations);
        Bound(scope.helperFor, end.types);
        Bound(scope.qualifier, end.references);
        Bound(scope.subject, end.references);
    }
    for (pascal::Declaration& decl : m.declarations) {
        Bound(decl.scope, end.scopes);
        Bound(decl.opens, end.scopes);
        Bound(decl.type, end.types);
        Bound(decl.signature, end.signatures);
        Bound(decl.owner, end.declarations);
    }
    for (pascal::TypeExpr& type : m.types) {
        Bound(type.ref, end.references);
        Bound(type.element, end.types);
        Bound(type.scope, end.scopes);
        Bound(type.signature, end.signatures);
    }
    for (pascal::Signature& signature : m.signatures) {
        Bound(signature.result, end.types);
    }
    for (pascal::Reference& ref : m.references) {
        Bound(ref.scope, end.scopes);
        Bound(ref.base, end.references);
        Bound(ref.declaration, end.declarations);
    }
    for (pascal::Argument& argument : m.arguments) {
        Bound(argument.reference, end.references);
    }
    for (pascal::UsesEntry& uses : m.uses) {
        Bound(uses.reference, end.references);
        Bound(uses.scope, end.scopes);
    }
}

template <typename Visit>
void ForEachName(SourceModel& m, Visit visit) {
    for (pascal::Declaration& decl : m.declarations) {
        visit(decl.name);
    }
    for (pascal::Reference& ref : m.references) {
        visit(ref.name);
    }
    for (pascal::Argument& argument : m.arguments) {
        visit(argument.text);
    }
    for (pascal::UsesEntry& uses : m.uses) {
        visit(uses.inFile);
    }
    for (pascal::SourceFile& file : m.files) {
        visit(file.name);
    }
}

}  // namespace

void KeepInterfaceOnly(SourceModel& model, std::string& names) {
    if (model.hasInterfaceEnd) {
        const PartEnd end = model.interfaceEnd;
        CutTo(model.scopes, end.scopes);
        CutTo(model.declarations, end.declarations);
        CutTo(model.types, end.types);
        CutTo(model.signatures, end.signatures);
        CutTo(model.references, end.references);
        CutTo(model.arguments, end.arguments);
        CutTo(model.uses, end.uses);
        // Lists hold indexes of declarations and types; the interface's lie before the cut.
        CutTo(model.lists, end.lists);
        BoundIndexes(model, end);
    }
    std::vector<pascal::Token>().swap(model.tokens);
    std::vector<pascal::Recovery>().swap(model.recoveries);
    for (pascal::SourceFile& file : model.files) {
        file.text = {};
    }
    std::size_t bytes = 0;
    ForEachName(model, [&](std::string_view& name) { bytes += name.size(); });
    names.clear();
    names.reserve(bytes);  // filled without growing: the views stay valid
    ForEachName(model, [&](std::string_view& name) {
        const std::size_t at = names.size();
        names.append(name);
        name = std::string_view(names).substr(at, name.size());
    });
}

std::size_t ModelBytes(const SourceModel& model) {
    const auto bytes = [](const auto& records) { return records.capacity() * sizeof(records[0]); };
    return bytes(model.files) + bytes(model.tokens) + bytes(model.scopes) +
           bytes(model.declarations) + bytes(model.types) + bytes(model.signatures) +
           bytes(model.references) + bytes(model.arguments) + bytes(model.uses) +
           bytes(model.lists) + bytes(model.recoveries);
}

}  // namespace codeglow::resolve
