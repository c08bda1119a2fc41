#pragma once

// Name resolution over the models of a set of sources (a program and the units it uses,
// or a whole tree), as Free Pascal looks names up: innermost scope first, a method's class
// and its ancestors, the unit's implementation and interface, the units of its uses
// clauses with the last one named winning, then the implicit units. Dotted names follow
// each step's declared type; where a step's type is not known, what follows resolves to
// nothing, since a wrong answer is worse than none.

#include <cstdint>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pascal/source_model.h"
#include "resolve/name_index.h"

namespace codeglow::resolve {

using pascal::kNone;

/// A declaration of the set: its model and its index there; model kNone for none.
struct Target {
    std::uint32_t model = kNone;
    std::uint32_t declaration = kNone;

    bool found() const { return model != kNone; }
    friend bool operator==(const Target&, const Target&) = default;
};

/// Which model a unit name means when fromModel uses it; kNone when the set has no such
/// unit. A plain function and its context, so the resolver does no I/O.
using UnitFinder = std::uint32_t (*)(void* context, std::uint32_t fromModel,
                                     std::string_view unitName);

/// The sources a resolver answers for. A finder may add models (and their indexes) as it
/// is asked for units: the resolver takes in what was added after each question.
struct ModelSet {
    std::vector<const pascal::SourceModel*> models{};
    /// Each model's name index where the caller keeps one (MakeNameIndex), so that many
    /// sets sharing a unit make it once; empty, or null for a model, to have it made.
    std::vector<const NameIndex*> indexes{};
    UnitFinder findUnit = nullptr;
    void* context = nullptr;
};

/// A unit a section's uses clause names: the section's scope and the unit's model.
struct UsedUnit {
    std::uint32_t section = kNone;
    std::uint32_t model = kNone;
};

/// What the resolver has learned so far: each model's name index and each reference's
/// answer once asked, since types and bases are asked for again and again.
struct Resolver {
    Resolver() = default;
    Resolver(Resolver&&) = default;
    Resolver(const Resolver&) = delete;  // names points into madeNames
    Resolver& operator=(const Resolver&) = delete;

    const ModelSet* set = nullptr;
    std::vector<const NameIndex*> names{};  ///< per model
    std::deque<NameIndex> madeNames{};      ///< those made here; a deque, so they stay put
    /// The answers for the first model's references, which are all asked for, and for
    /// those of the others, of which few are (the types of the names the first uses).
    struct Answer {
        Target target{};
        std::uint8_t state = 0;  ///< 0 new, then busy, then done
    };
    std::vector<Answer> firstAnswers{};
    std::unordered_map<std::uint64_t, Answer> otherAnswers{};
    /// For a call left unresolved among overloads whose results are all one type (IntToStr's
    /// three), one of them: what the call gives, by (model << 32 | reference).
    std::unordered_map<std::uint64_t, Target> resultsAlike{};
    Target alike{};  ///< what the last overloads left unresolved set, for resultsAlike
    std::vector<std::uint32_t> implicitUnits{};      ///< system, objpas: models or kNone
    std::vector<std::vector<UsedUnit>> usedUnits{};  ///< per model: by section, last first
    int depth = 0;
};

/// A resolver for set, which must outlive it.
Resolver MakeResolver(const ModelSet& set);

/// The declaration a use of t names: for a routine's body, its heading in the interface
/// or its forward heading; for a method's body, the method in its class; else t.
Target HeadingOf(Resolver& resolver, Target t);

/// The declaration reference (of model) names; for a declaring name, its declaration.
Target ResolveReference(Resolver& resolver, std::uint32_t model, std::uint32_t reference);

/// For a reference ResolveReference found no declaration for because the overloads it
/// calls tie, one of them when their results are all one type; none otherwise. Not a link:
/// only what the call gives.
Target OverloadWithTheResult(const Resolver& resolver, std::uint32_t model,
                             std::uint32_t reference);

}  // namespace codeglow::resolve
