#pragma once

// What the declaration parser finds in one source and the files it includes: its scopes,
// the names they declare, and every name the code uses, as plain records in flat vectors
// that point at each other by index. Names are views into the source texts, which must
// outlive the model.
//
// How a resolver reads it, as Free Pascal looks names up:
// - A Plain reference is looked up in its scope, then the parents. A Routine scope with a
//   qualifier is a method's body: after its own names come its class's members (the
//   qualifier resolved, its body, the ancestors), then the parents. A With scope's names
//   are the members of its subject's type. Declarations with kMethodBody are not names of
//   the scope they sit in; enum values are names of the enclosing scope too, unless
//   kScopedEnum.
// - A function's body declares its own name as a Result (kImplicit); a reference to that
//   name that is called (its postfix starts with kCall), or in the Delphi modes (the
//   scope's mode) one that is not kAssignTarget, is the routine itself.
// - Only compiled code declares anything: references with kInactiveCode come from code a
//   condition leaves out and have no scope of their own but the one the parse was in.

#include <cstdint>
#include <string_view>
#include <vector>

#include "pascal/conditionals.h"
#include "pascal/pascal_lexer.h"

namespace codeglow::pascal {

/// The index that stands for "none" in every index field of the model.
inline constexpr std::uint32_t kNone = 0xffffffffu;

/// Where a name stands: the file (0 the main source, then SourceModel::files), the line
/// (1-based) and the byte column (0-based).
struct SourcePos {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    std::uint16_t file = 0;
};

/// What a source is, by its heading; Fragment when it has none (an include file alone).
enum class ModuleKind : std::uint8_t { Fragment, Program, Library, Package, Unit };

enum class ScopeKind : std::uint8_t {
    Fragment,            ///< the outermost scope of a source without heading
    Program,             ///< program, library or package: the whole source
    UnitInterface,       ///< a unit's interface part; the unit's outermost scope
    UnitImplementation,  ///< a unit's implementation, initialization and finalization
    Routine,             ///< a routine or method: parameters, result, locals, nested routines
    Signature,           ///< the parameters of a procedural type or an indexed property
    GenericParams,       ///< the type parameters of a generic type (its body lies inside)
    ClassBody,           ///< also objcclass, cppclass
    ObjectBody,
    RecordBody,     ///< also a record type written inline, and a variant part's fields
    InterfaceBody,  ///< interface, dispinterface, objcprotocol
    HelperBody,     ///< class, record or type helper
    With,           ///< one expression of a with statement: its members come first
    ExceptHandler,  ///< "on E: Exception do": holds E
    Block,          ///< the rest of a compound statement after a Delphi inline var
};

/// A type's body: the members of a class, object, record, interface or helper.
constexpr bool IsTypeBody(ScopeKind kind) {
    return kind == ScopeKind::ClassBody || kind == ScopeKind::ObjectBody ||
           kind == ScopeKind::RecordBody || kind == ScopeKind::InterfaceBody ||
           kind == ScopeKind::HelperBody;
}

struct Scope {
    ScopeKind kind = ScopeKind::Fragment;
    CompilerMode mode = CompilerMode::Fpc;  ///< the mode at the scope's start
    std::uint32_t parent = kNone;           ///< the enclosing scope; always a lower index
    std::uint32_t owner = kNone;  ///< the declaration that opens it (type, routine, property)
    /// A type body: its ancestor and interface types as written, TypeExpr indices in
    /// SourceModel::lists[firstAncestor, firstAncestor + ancestorCount).
    std::uint32_t firstAncestor = 0;
    std::uint32_t ancestorCount = 0;
    std::uint32_t helperFor = kNone;  ///< a helper: the TypeExpr after "for"
    /// A method implementation: the reference of the last name that qualifies it (TInner in
    /// "procedure TOuter.TInner.Bar"), whose base chain gives the rest.
    std::uint32_t qualifier = kNone;
    /// A with scope: the last reference of its expression (B in "with A.B do"), or kNone
    /// when the expression is not a chain of names.
    std::uint32_t subject = kNone;
    SourcePos start{};  ///< its first token
    SourcePos end{};    ///< its last token, as far as the parse got
};

enum class DeclKind : std::uint8_t {
    Module,  ///< the unit, program, library or package name (dotted names whole)
    Const,
    ResourceString,
    Type,
    Var,        ///< a variable of a unit or program
    ThreadVar,  ///< a threadvar of a unit or program
    Local,      ///< a variable of a routine, inline ones included
    Field,      ///< of a class, object, record or helper; class var has kClassMember
    Property,
    Method,   ///< a routine declared in a type body, or the implementation of one
    Routine,  ///< a routine outside types
    Parameter,
    Result,  ///< a function's Result, or its own name as its result (both kImplicit)
    EnumValue,
    Label,
    GenericParam,
    ExceptionVar,
    ForVar,  ///< Delphi's "for var i"
};

/// The declaration flags (Declaration::flags).
enum DeclFlag : std::uint32_t {
    kOverload = 1u << 0,
    kForward = 1u << 1,  ///< a routine with "forward", a "TFoo = class;" type
    kExternal = 1u << 2,
    kClassMember = 1u << 3,  ///< class method, class var, class property
    kStatic = 1u << 4,
    kVirtual = 1u << 5,  ///< virtual or dynamic
    kAbstract = 1u << 6,
    kOverride = 1u << 7,
    kReintroduce = 1u << 8,
    kInterfacePart = 1u << 9,  ///< declared in a unit's interface part
    /// The body of a method declared in a type ("procedure TFoo.Bar"); declared in the
    /// section's scope but not a name of it: lookups pass it over.
    kMethodBody = 1u << 10,
    kImplicit = 1u << 11,    ///< has no name in the text (Result, a function name as result)
    kHasDefault = 1u << 12,  ///< a parameter with a default value
    kConstParam = 1u << 13,
    kVarParam = 1u << 14,
    kOutParam = 1u << 15,
    kConstRefParam = 1u << 16,
    kGeneric = 1u << 17,        ///< has generic parameters
    kScopedEnum = 1u << 18,     ///< an enum value under {$scopedenums on}: only TEnum.Value
    kNotFpc = 1u << 19,         ///< syntax Free Pascal 3.2.2 does not take (inline var)
    kParamsOmitted = 1u << 20,  ///< an implementation heading without its parameter list
    kTypedConst = 1u << 21,
    kRedeclared = 1u << 22,       ///< "property Foo;" that only changes an inherited one
    kEscapedName = 1u << 23,      ///< written "&name": its & is the byte before pos
    kDefaultProperty = 1u << 24,  ///< an array property with "default;": x[i] is x.Prop[i]
    // An untyped constant whose value is a literal: of which kind.
    kConstInteger = 1u << 25,
    kConstReal = 1u << 26,
    kConstString = 1u << 27,
    kConstChar = 1u << 28,
    /// A C routine that takes more arguments than it names: "varargs", or "..." last.
    kVarargs = 1u << 29,
};

enum class Visibility : std::uint8_t {
    Default,
    Private,
    StrictPrivate,
    Protected,
    StrictProtected,
    Public,
    Published,
    Automated
};

struct Declaration {
    std::string_view name{};  ///< without an & escape; "Result" for the implicit result
    SourcePos pos{};
    DeclKind kind = DeclKind::Var;
    Visibility visibility = Visibility::Default;
    std::uint32_t flags = 0;
    std::uint32_t scope = kNone;  ///< where it is declared
    std::uint32_t opens = kNone;  ///< the scope it opens: a type's body, a routine's
    /// Its type as written (TypeExpr), or a result's; a generic parameter's: the class
    /// type of its constraint.
    std::uint32_t type = kNone;
    std::uint32_t signature = kNone;  ///< routines, methods, procedural types, properties
    /// An enum value: its type's declaration (or the variable of an anonymous enum); a
    /// parameter: its routine; a field of a variant part: its record's type.
    std::uint32_t owner = kNone;
};

/// How a type is written (TypeExpr::form).
enum class TypeForm : std::uint8_t {
    Unknown,
    Named,        ///< ref: the type's name; its dotted qualifiers are the ref's base chain
    Specialized,  ///< ref: the generic's name; lists[first, +count]: its type arguments
    Pointer,      ///< ^element
    Array,        ///< element; count: dimensions (0 for "array of T")
    ArrayOfConst,
    Set,       ///< set of element
    File,      ///< element, or kNone for untyped file
    ClassOf,   ///< class of element
    String,    ///< string; count 1: string[n]
    Enum,      ///< lists[first, +count]: the values' declaration indices
    Subrange,  ///< a..b
    Record,    ///< scope: the body
    Class,     ///< scope: the body; kNone for "TFoo = class;"
    Object,
    Interface,
    Helper,     ///< scope: the body; the body's helperFor names the helped type
    Procedure,  ///< signature: the procedural type's
    Distinct,   ///< "type T": a new type like element
};

/// TypeExpr::flags.
enum TypeFlag : std::uint8_t {
    kPacked = 1u << 0,
    kOfObject = 1u << 1,  ///< "procedure of object"
    kIsNested = 1u << 2,  ///< "procedure is nested"
    kReferenceTo = 1u << 3,
    kAnsiString = 1u << 4,  ///< "string" where it means AnsiString ({$H+}, the Delphi mode)
};

struct TypeExpr {
    TypeForm form = TypeForm::Unknown;
    std::uint8_t flags = 0;
    std::uint32_t ref = kNone;
    std::uint32_t element = kNone;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint32_t scope = kNone;
    std::uint32_t signature = kNone;
};

enum class RoutineKind : std::uint8_t {
    Procedure,
    Function,
    Constructor,
    Destructor,
    Operator,
    Property  ///< an indexed property's parameters
};

struct Signature {
    RoutineKind kind = RoutineKind::Procedure;
    /// The parameters' declaration indices: SourceModel::lists[firstParameter, + count].
    std::uint32_t firstParameter = 0;
    std::uint16_t parameterCount = 0;
    std::uint16_t defaultCount = 0;  ///< how many of them have default values
    std::uint32_t result = kNone;    ///< the result's TypeExpr
};

/// How a reference is reached (Reference::reach).
enum class Reach : std::uint8_t {
    Plain,           ///< looked up from its scope outwards
    AfterDot,        ///< a member of what base gives
    AfterInherited,  ///< "inherited Name": looked up in the ancestors
    BareInherited,   ///< the word of a bare "inherited;": the current method's ancestor
    Declaring,       ///< the name a declaration declares (declaration says which)
};

/// What kind of name the place allows (Reference::context).
enum class RefContext : std::uint8_t {
    Code,            ///< an expression or statement
    Type,            ///< a type position: only types (and units qualifying them)
    UnitName,        ///< a uses, requires or contains clause
    Label,           ///< goto, a statement label
    PropertyAccess,  ///< read, write, stored, implements of a property
    /// A field name in a record constant "(X: 1; Y: 2)"; its base is the declaring name
    /// of the constant or variable it initializes, or the field whose value holds it.
    RecordField,
};

/// Reference::flags.
enum RefFlag : std::uint16_t {
    kActive = 1u << 0,    ///< in code that is compiled
    kDoubtful = 1u << 1,  ///< compiled only because a condition could not be evaluated
    /// In code that is not compiled: reached only as Plain or AfterDot, from the scope the
    /// parse was in, with no further context.
    kInactiveCode = 1u << 2,
    kAssignTarget = 1u << 3,     ///< the last name of the left side of :=, +=, ...
    kAddressOf = 1u << 4,        ///< under @
    kSpecialized = 1u << 5,      ///< followed by <type arguments> (typeArgumentCount of them)
    kPostfixOverflow = 1u << 6,  ///< more postfix operators than postfix holds
    kEscaped = 1u << 7,          ///< written "&name": its & is the byte before pos
    /// The type of "X as T": the expression is a value of it, as a cast T(X) would be.
    kAsTarget = 1u << 8,
};

/// The postfix operators applied to a name before the next dot or the end of the
/// designator, two bits each from the lowest, 0 ending the list: "a(1)[2]^" holds Call,
/// Index, Deref.
enum PostfixOp : std::uint16_t { kPostfixEnd = 0, kCall = 1, kIndex = 2, kDeref = 3 };

/// The op at position i (0-based) of a postfix word.
constexpr PostfixOp PostfixAt(std::uint16_t postfix, unsigned i) {
    return static_cast<PostfixOp>((postfix >> (2 * i)) & 3u);
}

struct Reference {
    std::string_view name{};  ///< without an & escape
    SourcePos pos{};
    std::uint32_t scope = kNone;
    /// AfterDot: the reference before the dot, whose postfix applies first; kNone when
    /// what stands before the dot is not a name (a literal, a parenthesized expression).
    /// A RecordField: whose field it is (see RefContext::RecordField).
    std::uint32_t base = kNone;
    std::uint32_t declaration = kNone;  ///< Declaring: the declaration
    /// The arguments of the first call in postfix: arguments[firstArgument, + count].
    std::uint32_t firstArgument = kNone;
    std::uint16_t argumentCount = 0;
    std::uint16_t postfix = 0;
    Reach reach = Reach::Plain;
    RefContext context = RefContext::Code;
    std::uint16_t flags = 0;
    std::uint8_t typeArgumentCount = 0;
};

/// What can be told of one argument of a call without resolving it.
enum class ArgumentKind : std::uint8_t {
    Other,
    String,   ///< a string literal (or concatenation of literals)
    Char,     ///< a one-character literal: 'a', #13
    Integer,  ///< 12, $FF, %101, &17, -3
    Real,     ///< 1.5, 1e3
    Nil,
    Reference,  ///< a designator: reference is its last name
    AddressOf,  ///< @ and a designator: reference is its last name
    Set,        ///< [ ... ]
};

struct Argument {
    ArgumentKind kind = ArgumentKind::Other;
    /// A string or character literal where "string" is AnsiString ({$H+}) and a character
    /// an AnsiChar: fpc takes a string literal for an AnsiString as it is, and converts it
    /// for any other string type.
    bool ansiStrings = false;
    std::uint32_t reference = kNone;
    std::string_view text{};  ///< a literal's first token
};

enum class UsesKind : std::uint8_t { Uses, Requires, Contains };

struct UsesEntry {
    std::uint32_t reference = kNone;  ///< its name (RefContext::UnitName), dotted names whole
    std::string_view inFile{};        ///< "uses X in 'x.pas'": the file, without quotes
    std::uint32_t scope = kNone;      ///< the section it is in
    UsesKind kind = UsesKind::Uses;
};

/// A place where the parse skipped tokens it could not place, to go on after them, or
/// where a construct lost its close ("end" missing) and was ended there.
struct Recovery {
    SourcePos pos{};
    std::uint32_t skipped = 0;  ///< tokens skipped; 0 for a construct ended there
};

/// How many records of each kind the model held when a unit's implementation began: the
/// records before these counts are the interface part, all that other units can see.
struct PartEnd {
    std::uint32_t scopes = 0;
    std::uint32_t declarations = 0;
    std::uint32_t types = 0;
    std::uint32_t signatures = 0;
    std::uint32_t references = 0;
    std::uint32_t arguments = 0;
    std::uint32_t uses = 0;
    std::uint32_t lists = 0;
};

struct SourceModel {
    ModuleKind moduleKind = ModuleKind::Fragment;
    /// A unit's interface part; set when its implementation part begins.
    bool hasInterfaceEnd = false;
    PartEnd interfaceEnd{};
    std::uint32_t module = kNone;  ///< the heading's declaration
    std::vector<SourceFile> files{};
    /// The tokens the parse held last: it reads them a window at a time, as they come, so
    /// a large unit's millions of tokens are never held at once.
    std::vector<Token> tokens{};
    std::vector<Scope> scopes{};  ///< scopes[0] is the outermost
    std::vector<Declaration> declarations{};
    std::vector<TypeExpr> types{};
    std::vector<Signature> signatures{};
    std::vector<Reference> references{};  ///< in the order of the token stream
    std::vector<Argument> arguments{};
    std::vector<UsesEntry> uses{};
    std::vector<std::uint32_t> lists{};  ///< index lists that records point into
    std::vector<Recovery> recoveries{};
};

}  // namespace codeglow::pascal
