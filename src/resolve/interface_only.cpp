/*
 * Shrinks a parsed model in place until it no longer needs its source texts. When the model has a
 * marked interface end, the tables are cut there and indexes past the cut become kNone. The
 * references are then compacted and the indexes into them renumbered, and the names still held are
 * copied into the caller's string. The order matters: renumbering uses each index as a subscript,
 * so none may point past the cut, and names are measured only once the unwanted records are gone.
 */
#include "resolve/interface_only.h"

#include <vector>

namespace codeglow::resolve {

using pascal::kNone;
using pascal::PartEnd;
using pascal::SourceModel;

namespace {

template <typename Record>
void CutTo(std::vector<Record>& records, std::uint32_t count) {
    // A count above the size leaves the records alone, so a table is never padded with empty ones.
    if (records.size() > count) {
        records.resize(count);
    }
    // resize keeps the old capacity, and ModelBytes counts capacity, so the memory is asked back
    // here.
    records.shrink_to_fit();
}

/// An index past the cut points at nothing now.
void Bound(std::uint32_t& index, std::uint32_t count) {
    // count is the size after the cut: with 10 records kept, index 9 stays and index 10 becomes
    // kNone.
    if (index != kNone && index >= count) {
        index = kNone;
    }
}

// Each field is checked against the table it points into, not the one it sits in: a scope's owner
// against declarations, a type's ref against references. A reference's firstArgument is not
// bounded, because KeepReferencesOthersRead resets it.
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

/// An index into references that were dropped or moved: where it is now.
void Renumber(std::uint32_t& index, const std::vector<std::uint32_t>& moved) {
    if (index != kNone) {
        // moved has a slot for each old reference, so index must be a valid old one; a dropped
        // reference gives kNone.
        index = moved[index];
    }
}

// Other units look up only the names that types, uses clauses and qualifiers are written
// with (and the names before their dots); every other reference of an interface part, most
// of them (the names that declarations declare, those of constant expressions and of
// property accessors), is dropped.
void KeepReferencesOthersRead(SourceModel& m) {
    std::vector<bool> kept(m.references.size(), false);
    // Marks a reference and the chain of bases before it. It can stop at one already marked, since
    // the bases of that one were marked with it, and this also ends a chain that loops.
    const auto keep = [&](std::uint32_t index) {
        for (; index != kNone && !kept[index]; index = m.references[index].base) {
            kept[index] = true;
        }
    };
    for (const pascal::TypeExpr& type : m.types) {
        keep(type.ref);
    }
    for (const pascal::UsesEntry& uses : m.uses) {
        keep(uses.reference);
    }
    for (const pascal::Scope& scope : m.scopes) {
        keep(scope.qualifier);
        keep(scope.subject);
    }
    std::vector<std::uint32_t> moved(m.references.size(), kNone);
    std::uint32_t count = 0;
    // Slides the kept references down in place; count never passes r, so no record is overwritten
    // before it is read. If the first and third of three are kept, moved becomes 0, kNone, 1 and
    // count ends at 2.
    for (std::uint32_t r = 0; r < m.references.size(); ++r) {
        if (kept[r]) {
            moved[r] = count;
            m.references[count++] = m.references[r];
        }
    }
    m.references.resize(count);
    m.references.shrink_to_fit();
    for (pascal::Reference& ref : m.references) {
        // A kept reference's base was kept with it, so this gives kNone only where there was no
        // base.
        Renumber(ref.base, moved);
        ref.firstArgument = kNone;  // calls are resolved in the source being shown only
        ref.argumentCount = 0;
    }
    // The fields renumbered from here on are those keep started from, so what they point to has
    // survived.
    for (pascal::TypeExpr& type : m.types) {
        Renumber(type.ref, moved);
    }
    for (pascal::UsesEntry& uses : m.uses) {
        Renumber(uses.reference, moved);
    }
    for (pascal::Scope& scope : m.scopes) {
        Renumber(scope.qualifier, moved);
        Renumber(scope.subject, moved);
    }
    std::vector<pascal::Argument>().swap(m.arguments);
}

// Hands out the views by reference, so the same walk can first measure the names and then repoint
// them. A name it does not reach would go on pointing into the text it came from.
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
        // Runs after the cuts, so only surviving records are walked.
        BoundIndexes(model, end);
    }
    KeepReferencesOthersRead(model);
    std::vector<pascal::Token>().swap(model.tokens);
    std::vector<pascal::Recovery>().swap(model.recoveries);
    for (pascal::SourceFile& file : model.files) {
        file.text = {};
        std::vector<std::uint32_t>().swap(file.lineStarts);  // the parse put the lines in place
    }
    std::size_t bytes = 0;
    ForEachName(model, [&](std::string_view& name) { bytes += name.size(); });
    // The model's views must not point into names already, since clearing it ends their contents.
    names.clear();
    names.reserve(bytes);  // filled without growing: the views stay valid
    ForEachName(model, [&](std::string_view& name) {
        // Where this copy begins: after names of 3 and 5 bytes, the next starts at 8.
        const std::size_t at = names.size();
        names.append(name);
        name = std::string_view(names).substr(at, name.size());
    });
}

std::size_t ModelBytes(const SourceModel& model) {
    // Capacity is counted rather than size, so reserved room is included; memory a record owns
    // itself, such as a file's lineStarts, is not.
    const auto bytes = [](const auto& records) { return records.capacity() * sizeof(records[0]); };
    return bytes(model.files) + bytes(model.tokens) + bytes(model.scopes) +
           bytes(model.declarations) + bytes(model.types) + bytes(model.signatures) +
           bytes(model.references) + bytes(model.arguments) + bytes(model.uses) +
           bytes(model.lists) + bytes(model.recoveries);
}

}  // namespace codeglow::resolve
