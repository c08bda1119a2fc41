/*
 * Parses short Pascal sources and checks the SourceModel that comes out: declarations with their
 * scopes, routine signatures, type forms, uses clauses and module kinds. The model is a set of
 * vectors joined by index: a declaration leads to its type, signature and scope, a type to a
 * reference by name, and lists holds runs of indexes that belong together, with kNone for no link.
 * Tables compare whole lists of declarations, later tests follow the indexes by hand, and the last
 * one parses fixture projects from disk.
 */
#include "pascal/declaration_parser.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "parser_test_support.h"

namespace codeglow::pascal {
namespace {

using test::CaseName;

using test::Declarations;
using test::Find;
using test::Parse;
using test::ScopeKinds;
using test::Uses;

// One source with everything it must declare. The list is compared whole and in order, so a
// declaration too many, too few or in another scope fails the case.
struct DeclarationCase {
    const char* name;
    CompilerMode mode;
    const char* source;
    std::vector<std::string> declarations;  ///< "Kind Name @ScopeKind", in order
};

// Shared by the three tables below, which cover sections, types and Free Pascal idioms.
class ParserDeclarations : public testing::TestWithParam<DeclarationCase> {};

TEST_P(ParserDeclarations, OfKindInItsScope) {
    const SourceModel model = Parse(GetParam().source, GetParam().mode);
    EXPECT_EQ(Declarations(model), GetParam().declarations);
    // The right list is not enough: the model must also be free of problems and the parser must
    // not have needed a recovery, so a result reached by skipping text does not pass.
    EXPECT_EQ(ModelProblem(model), "");
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(model.recoveries.empty())
        << "first recovery at line " << model.recoveries.front().pos.line;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Sections, ParserDeclarations, testing::Values(
    DeclarationCase{"unit_parts", CompilerMode::ObjFpc, R"(
unit A.B;
interface
uses X, Y.Z in 'yz.pas';
const C = 1; T2: Integer = 2;
type T = Integer;
var V, W: T;
implementation
uses Q;
threadvar TV: Integer;
resourcestring RS = 'x';
label L1, 10;
initialization
finalization
end.)",
        {"Module A.B @UnitInterface", "Const C @UnitInterface", "Const T2 @UnitInterface",
         "Type T @UnitInterface", "Var V @UnitInterface", "Var W @UnitInterface",
         "ThreadVar TV @UnitImplementation", "ResourceString RS @UnitImplementation",
         "Label L1 @UnitImplementation", "Label 10 @UnitImplementation"}},
    DeclarationCase{"program_with_locals", CompilerMode::Fpc, R"(
program P(input, output);
var G: Integer;
procedure Outer(a: Integer);
var l: Integer;
  function Inner: Integer;
  const k = 2;
  begin Inner := k; end;
begin end;
begin end.)",
        {"Module P @Program", "Var G @Program", "Routine Outer @Program",
         "Parameter a @Routine", "Local l @Routine", "Routine Inner @Routine",
         "Result Inner @Routine", "Const k @Routine"}},
    DeclarationCase{"headings_without_bodies", CompilerMode::ObjFpc, R"(
unit U;
interface
procedure Shown(x: Integer); overload;
implementation
procedure Later; forward;
function Ext(p: Pointer): Integer; cdecl; external 'c' name 'ext';
procedure Later; begin end;
procedure Shown(x: Integer); begin end;
end.)",
        {"Module U @UnitInterface", "Routine Shown @UnitInterface", "Parameter x @Routine",
         "Routine Later @UnitImplementation", "Routine Ext @UnitImplementation",
         "Parameter p @Routine", "Routine Later @UnitImplementation",
         "Routine Shown @UnitImplementation", "Parameter x @Routine"}},
    DeclarationCase{"results_by_mode", CompilerMode::Fpc, R"(
unit U;
interface
implementation
function InFpc: Integer; begin end;
{$mode objfpc}
function InObjFpc: Integer; begin end;
operator + (a, b: TVec) r: TVec; begin end;
constructor TVec.Init; begin end;
end.)",
        {"Module U @UnitInterface", "Routine InFpc @UnitImplementation", "Result InFpc @Routine",
         "Routine InObjFpc @UnitImplementation", "Result InObjFpc @Routine",
         "Result Result @Routine", "Routine + @UnitImplementation", "Parameter a @Routine",
         "Parameter b @Routine", "Result r @Routine", "Result Result @Routine",
         "Method Init @UnitImplementation"}},
    DeclarationCase{"library_and_exports", CompilerMode::ObjFpc, R"(
library L;
procedure F; begin end;
exports F name 'f', F index 2;
begin end.)",
        {"Module L @Program", "Routine F @Program"}},
    DeclarationCase{"context_words_name_things", CompilerMode::ObjFpc, R"(
program P;
var name, index, read, write, default, message, override, virtual, deprecated, helper,
  specialize, generic, out, absolute, strict, private, result, on, at: Integer;
  &begin: Integer;
begin end.)",
        {"Module P @Program", "Var name @Program", "Var index @Program", "Var read @Program",
         "Var write @Program", "Var default @Program", "Var message @Program",
         "Var override @Program", "Var virtual @Program", "Var deprecated @Program",
         "Var helper @Program", "Var specialize @Program", "Var generic @Program",
         "Var out @Program", "Var absolute @Program", "Var strict @Program",
         "Var private @Program", "Var result @Program", "Var on @Program", "Var at @Program",
         "Var begin @Program"}}), CaseName());

// Cases for type declarations. Members land in the scope their type opens, a method's parameters
// in a Routine scope, and those of a property or procedural type in a Signature scope. Enum values
// join the enclosing scope, so clRed is "@Program". A method written out later appears a second
// time, in the scope where its body stands: "Method Bar @ClassBody", then "Method Bar
// @UnitImplementation". A heading without a body declares no result, while a function body in
// these modes declares two, one under its own name and one called Result.
INSTANTIATE_TEST_SUITE_P(Types, ParserDeclarations, testing::Values(
    DeclarationCase{"class_members", CompilerMode::ObjFpc, R"(
unit U;
interface
type
  TFoo = class(TBase, IIntf)
  private
    FCount: Integer;
    class var FShared: Integer;
  strict protected
    const Limit = 10;
    function GetItem(Index: Integer): string; virtual; abstract;
  public
    Default: Integer;
    procedure WMPaint(var Msg: TMessage); message WM_PAINT;
    property Count: Integer read FCount write FCount;
    property Items[Index: Integer]: string read GetItem; default;
    property Tag;
  published
    class property Shared: Integer read FShared;
  end;
implementation
end.)",
        {"Module U @UnitInterface", "Type TFoo @UnitInterface", "Field FCount @ClassBody",
         "Field FShared @ClassBody", "Const Limit @ClassBody", "Method GetItem @ClassBody",
         "Parameter Index @Routine", "Field Default @ClassBody", "Method WMPaint @ClassBody",
         "Parameter Msg @Routine", "Property Count @ClassBody", "Property Items @ClassBody",
         "Parameter Index @Signature", "Property Tag @ClassBody", "Property Shared @ClassBody"}},
    DeclarationCase{"nested_types_and_method_bodies", CompilerMode::ObjFpc, R"(
unit U;
interface
type
  TOuter = class
  type
    TInner = class
      procedure Bar;
    end;
    TKind = (kA, kB);
  public
    class function Make: TOuter; static;
  end;
implementation
procedure TOuter.TInner.Bar; begin end;
class function TOuter.Make: TOuter; begin end;
end.)",
        {"Module U @UnitInterface", "Type TOuter @UnitInterface", "Type TInner @ClassBody",
         "Method Bar @ClassBody", "Type TKind @ClassBody", "EnumValue kA @ClassBody",
         "EnumValue kB @ClassBody", "Method Make @ClassBody", "Method Bar @UnitImplementation",
         "Method Make @UnitImplementation", "Result Make @Routine", "Result Result @Routine"}},
    DeclarationCase{"records_with_variant_parts", CompilerMode::ObjFpc, R"(
program P;
type
  TRec = packed record
    a, b: Integer;
    case Kind: Byte of
      0: (x: Double);
      1, 2: (y: Integer; case Boolean of True: (z: Char));
  end;
  PRec = ^TRec;
var
  Inline: record q: Integer; end;
begin end.)",
        {"Module P @Program", "Type TRec @Program", "Field a @RecordBody", "Field b @RecordBody",
         "Field Kind @RecordBody", "Field x @RecordBody", "Field y @RecordBody",
         "Field z @RecordBody", "Type PRec @Program", "Var Inline @Program",
         "Field q @RecordBody"}},
    DeclarationCase{"objects_interfaces_forwards", CompilerMode::ObjFpc, R"(
program P;
type
  TObj = object
    procedure Run; virtual;
  end;
  IFoo = interface;
  IFoo = interface(IUnknown)
    ['{00000000-0000-0000-0000-000000000000}']
    function Get: Integer;
  end;
  TFwd = class;
  TMeta = class of TFwd;
  TFwd = class(TInterfacedObject, IFoo)
    function Get: Integer;
    procedure IFoo.Get = GetIt;
  end;
begin end.)",
        {"Module P @Program", "Type TObj @Program", "Method Run @ObjectBody", "Type IFoo @Program",
         "Type IFoo @Program", "Method Get @InterfaceBody", "Type TFwd @Program",
         "Type TMeta @Program", "Type TFwd @Program", "Method Get @ClassBody"}},
    DeclarationCase{"helpers", CompilerMode::ObjFpc, R"(
program P;
{$modeswitch typehelpers}
type
  TFooHelper = class helper(TBaseHelper) for TFoo
    procedure Hello;
  end;
  TRecHelper = record helper for TRec
    function Twice: Integer;
  end;
  TIntHelper = type helper for Integer
    function IsZero: Boolean;
  end;
begin end.)",
        {"Module P @Program", "Type TFooHelper @Program", "Method Hello @HelperBody",
         "Type TRecHelper @Program", "Method Twice @HelperBody", "Type TIntHelper @Program",
         "Method IsZero @HelperBody"}},
    DeclarationCase{"enums_go_to_the_enclosing_scope", CompilerMode::ObjFpc, R"(
program P;
type
  TColor = (clRed, clGreen = 5, clBlue);
var
  Mode: (mdA, mdB);
{$scopedenums on}
type
  TScoped = (sA, sB);
begin end.)",
        {"Module P @Program", "Type TColor @Program", "EnumValue clRed @Program",
         "EnumValue clGreen @Program", "EnumValue clBlue @Program", "Var Mode @Program",
         "EnumValue mdA @Program", "EnumValue mdB @Program", "Type TScoped @Program",
         "EnumValue sA @Program", "EnumValue sB @Program"}},
    DeclarationCase{"generics_with_specialize", CompilerMode::ObjFpc, R"(
program P;
type
  generic TList<T> = class
    procedure Add(const Item: T);
  end;
  generic TPair<K: class; V> = record
    Key: K; Value: V;
  end;
  TIntList = specialize TList<Integer>;
procedure TList.Add(const Item: T); begin end;
generic function Max<T>(a, b: T): T; begin end;
begin end.)",
        {"Module P @Program", "Type TList @Program", "GenericParam T @GenericParams",
         "Method Add @ClassBody", "Parameter Item @Routine", "Type TPair @Program",
         "GenericParam K @GenericParams", "GenericParam V @GenericParams",
         "Field Key @RecordBody", "Field Value @RecordBody", "Type TIntList @Program",
         "Method Add @Program", "Parameter Item @Routine", "Routine Max @Program",
         "GenericParam T @Routine", "Parameter a @Routine", "Parameter b @Routine",
         "Result Max @Routine", "Result Result @Routine"}},
    DeclarationCase{"generics_in_delphi_mode", CompilerMode::Delphi, R"(
program P;
type
  TList<T> = class
    function Get(Index: Integer): T;
  end;
function TList<T>.Get(Index: Integer): T;
begin
  Result := Default(T);
end;
var L: TList<Integer>;
begin
  L := TList<Integer>.Create;
end.)",
        {"Module P @Program", "Type TList @Program", "GenericParam T @GenericParams",
         "Method Get @ClassBody", "Parameter Index @Routine", "GenericParam T @Routine",
         "Method Get @Program", "Parameter Index @Routine", "Result Get @Routine",
         "Result Result @Routine", "Var L @Program"}},
    DeclarationCase{"procedural_types", CompilerMode::Delphi, R"(
program P;
type
  TNotify = procedure(Sender: TObject) of object;
  TFunc = function(x: Integer): Integer; cdecl;
  TMeth = reference to procedure;
var
  Callback: procedure(Code: Integer); stdcall;
begin end.)",
        {"Module P @Program", "Type TNotify @Program", "Parameter Sender @Signature",
         "Type TFunc @Program", "Parameter x @Signature", "Type TMeth @Program",
         "Var Callback @Program", "Parameter Code @Signature"}}), CaseName());
// clang-format on

// What Free Pascal's own sources write, each once found to throw the parse off.
INSTANTIATE_TEST_SUITE_P(
    FreePascalIdioms, ParserDeclarations,
    testing::Values(
        DeclarationCase{
            "bodiless_routines",
            CompilerMode::Fpc,
            R"(
unit U;
interface
implementation
function CopyInternal(Src: Pointer): SizeInt; [external name 'FPC_COPY'];
procedure SetBuf(var f: Text); [INTERNPROC: fpc_in_settextbuf];
function Old(x: Word): Word; [C]; begin end;
function Alias(x: Word): Word; [public, alias: 'A']; compilerproc: fpc_in_alias;
begin end;
procedure Next; begin end;
end.)",
            {"Module U @UnitInterface", "Routine CopyInternal @UnitImplementation",
             "Parameter Src @Routine", "Routine SetBuf @UnitImplementation", "Parameter f @Routine",
             "Routine Old @UnitImplementation", "Parameter x @Routine", "Result Old @Routine",
             "Routine Alias @UnitImplementation", "Parameter x @Routine", "Result Alias @Routine",
             "Routine Next @UnitImplementation"}},
        DeclarationCase{
            "fragment_of_headings_and_bodies",
            CompilerMode::ObjFpc,
            R"(
function Declared(x: Integer): Integer;
const
  Limit = 3;
function Defined: Integer;
var
  v: Integer;

  function Nested: Integer;
  begin end;

begin end;
function TFoo.Method: Integer;
var
  w: Integer;
function Later: Integer;
begin end;)",
            {"Routine Declared @Fragment", "Parameter x @Routine", "Const Limit @Fragment",
             "Routine Defined @Fragment", "Result Defined @Routine", "Result Result @Routine",
             "Local v @Routine", "Routine Nested @Routine", "Result Nested @Routine",
             "Result Result @Routine", "Method Method @Fragment", "Result Method @Routine",
             "Result Result @Routine", "Local w @Routine", "Routine Later @Routine",
             "Result Later @Routine", "Result Result @Routine"}},
        DeclarationCase{
            "fragment_of_type_declarations",
            CompilerMode::ObjFpc,
            R"(
  JLObject = class external 'java.lang' name 'Object'
  public
    final class var
      fHash: jint; external name 'hash';
    function hashCode: jint; overload; virtual;
  end;
  JLRunnable = interface external 'java.lang' name 'Runnable'
    procedure run; overload;
  end;
  PInt = ^Integer;
  MaxItems = 10;)",
            {"Type JLObject @Fragment", "Field fHash @ClassBody", "Method hashCode @ClassBody",
             "Type JLRunnable @Fragment", "Method run @InterfaceBody", "Type PInt @Fragment",
             "Const MaxItems @Fragment"}},
        DeclarationCase{"sixteen_bit_and_amiga_declarations",
                        CompilerMode::Fpc,
                        R"(
unit U;
interface
type
  PFarChar = ^Char;far;
var
  ScrWidth: Word absolute $40:$4a;
  NoErrMsg: Boolean platform = False;
function Open(name: PChar location 'd1'; mode: LongInt location 'd2'): LongInt; syscall LibBase 30;
procedure Init; systrap sysTrapInit;
function Printf(fmt: PChar; ...): Integer; cdecl; external;
implementation
end.)",
                        {"Module U @UnitInterface", "Type PFarChar @UnitInterface",
                         "Var ScrWidth @UnitInterface", "Var NoErrMsg @UnitInterface",
                         "Routine Open @UnitInterface", "Parameter name @Routine",
                         "Parameter mode @Routine", "Routine Init @UnitInterface",
                         "Routine Printf @UnitInterface", "Parameter fmt @Routine"}},
        DeclarationCase{"unit_properties_and_protocol_sections",
                        CompilerMode::ObjFpc,
                        R"(
unit U;
{$modeswitch objectivec1}
interface
function GetZero: Integer;
property
  Zero: Integer read GetZero;
  One: Integer read GetOne;
type
  NSCopying = objcprotocol
  required
    function copy: id;
  optional
    function zone: id;
  end;
implementation
end.)",
                        {"Module U @UnitInterface", "Routine GetZero @UnitInterface",
                         "Property Zero @UnitInterface", "Property One @UnitInterface",
                         "Type NSCopying @UnitInterface", "Method copy @InterfaceBody",
                         "Method zone @InterfaceBody"}},
        DeclarationCase{"statements_in_mode_fpc_and_old_literals",
                        CompilerMode::Fpc,
                        R"(
program P;
procedure Run;
var fp: Pointer;
begin
  GetMem(fp, SizeOf(file));
  try Mem[Seg0040:$6C] := 1; except raise; end;
  Insert(New(PStaticText, Init(R, ^C'Free Pascal'+Name)));
  asm nop end ['eax', 'ecx'];
end;
begin end.)",
                        {"Module P @Program", "Routine Run @Program", "Local fp @Routine"}}),
    CaseName());

// Finds the nth declaration of a name, counting from 0, so that Get(model, "F", 1) is the body of
// a routine declared earlier. If there is none, it records a failure and returns an empty
// declaration, which spares the callers a null check. The reference points into the model, so the
// model must outlive it.
const Declaration& Get(const SourceModel& model, std::string_view name, std::size_t nth = 0) {
    const Declaration* decl = Find(model, name, nth);
    if (decl == nullptr) {
        ADD_FAILURE() << "no declaration " << name;
        // Static, because a reference to it leaves the function; const, so that no caller can
        // change it for the next one.
        static const Declaration none;
        return none;
    }
    return *decl;
}

// Declares one parameter of each sort in the interface and repeats the heading in the
// implementation, so that both can be compared through their signatures.
TEST(ParserRoutines, RecordTheirParametersModifiersDefaultsAndFlags) {
    const SourceModel model = Parse(R"(
unit U;
interface
function F(const a, b: Integer; var c; out d: string; constref e: TRec;
  f: array of const; g: array of Byte; h: Integer = 1): Boolean; overload;
implementation
function F(const a, b: Integer; var c; out d: string; constref e: TRec;
  f: array of const; g: array of Byte; h: Integer): Boolean;
begin end;
end.)");
    const Declaration& declared = Get(model, "F");
    // Comparing with both flags demands that both are set; a comparison with 0 would be content
    // with one of them.
    EXPECT_EQ(declared.flags & (kOverload | kInterfacePart), kOverload | kInterfacePart);
    const Signature& sig = model.signatures[declared.signature];
    EXPECT_EQ(sig.kind, RoutineKind::Function);
    // Asserted, because param below reads by position. The names a to h make eight, although a and
    // b share one group.
    ASSERT_EQ(sig.parameterCount, 8);
    EXPECT_EQ(sig.defaultCount, 1);
    EXPECT_EQ(model.types[sig.result].form, TypeForm::Named);
    // A Named type holds no text itself; its name is in the reference that ref leads to.
    EXPECT_EQ(model.references[model.types[sig.result].ref].name, "Boolean");
    // Reaches a parameter in two steps: lists holds a run of declaration indexes that starts at
    // firstParameter, and the entry found there selects the declaration.
    const auto param = [&](int k) -> const Declaration& {
        return model.declarations[model.lists[sig.firstParameter + static_cast<unsigned>(k)]];
    };
    EXPECT_EQ(param(0).name, "a");
    EXPECT_EQ(param(0).type, param(1).type);  // one type for a group
    EXPECT_NE(param(1).flags & kConstParam, 0u);
    EXPECT_NE(param(2).flags & kVarParam, 0u);
    EXPECT_EQ(param(2).type, kNone);  // untyped
    EXPECT_NE(param(3).flags & kOutParam, 0u);
    EXPECT_NE(param(4).flags & kConstRefParam, 0u);
    EXPECT_EQ(model.types[param(5).type].form, TypeForm::ArrayOfConst);
    const TypeExpr& open = model.types[param(6).type];
    EXPECT_EQ(open.form, TypeForm::Array);
    // The open array is an Array with 0 index types. Its element type is still recorded, which
    // sets it apart from "array of const", a form of its own.
    EXPECT_EQ(open.count, 0u);
    EXPECT_EQ(model.references[model.types[open.element].ref].name, "Byte");
    EXPECT_NE(param(7).flags & kHasDefault, 0u);
    // owner is an index, so the reference is turned back into one by its distance from the start
    // of the vector.
    EXPECT_EQ(param(7).owner, static_cast<std::uint32_t>(&declared - model.declarations.data()));
    // The second F is the body. It repeats the parameters, so kParamsOmitted is not set, and it
    // leaves out "= 1", so it counts no default although the heading in the interface has one.
    const Declaration& body = Get(model, "F", 1);
    EXPECT_EQ(body.flags & (kInterfacePart | kParamsOmitted), 0u);
    EXPECT_EQ(model.signatures[body.signature].defaultCount, 0);
}

// Names that occur twice are told apart by order: first the heading, then the body.
TEST(ParserRoutines, TellForwardExternalAndMethodFlags) {
    const SourceModel model = Parse(R"(
unit U;
interface
type
  TFoo = class
    class function Make: TFoo; static;
    procedure Run; virtual; abstract;
    procedure Go; override; reintroduce;
  end;
implementation
procedure Later; forward;
function Ext(p: Pointer): Integer; cdecl; external 'c' name 'ext';
procedure Later; begin end;
class function TFoo.Make: TFoo; begin end;
end.)");
    EXPECT_EQ(Get(model, "Make").flags & (kClassMember | kStatic), kClassMember | kStatic);
    EXPECT_EQ(Get(model, "Run").flags & (kVirtual | kAbstract), kVirtual | kAbstract);
    EXPECT_EQ(Get(model, "Go").flags & (kOverride | kReintroduce), kOverride | kReintroduce);
    EXPECT_NE(Get(model, "Later").flags & kForward, 0u);
    EXPECT_EQ(Get(model, "Later", 1).flags & kForward, 0u);
    // The body of Later has no parameter list, which sets kParamsOmitted even though the forward
    // heading has no parameters either.
    EXPECT_NE(Get(model, "Later", 1).flags & kParamsOmitted, 0u);
    EXPECT_NE(Get(model, "Ext").flags & kExternal, 0u);
    const Declaration& body = Get(model, "Make", 1);
    EXPECT_EQ(body.flags & (kClassMember | kMethodBody), kClassMember | kMethodBody);
    // A method body stands outside the class and its visibility sections, so its visibility is
    // Default.
    EXPECT_EQ(body.visibility, Visibility::Default);
}

// A qualified name becomes a chain of references read from the right: the scope's qualifier is
// TInner, and its base is TOuter. Neither class is declared in the source, which shows that
// parsing records the names without looking them up.
TEST(ParserRoutines, AMethodBodyNamesItsClassByTheChainOfItsQualifiers) {
    const SourceModel model = Parse(R"(
unit U;
interface
implementation
procedure TOuter.TInner.Bar(x: Integer);
begin
end;
end.)");
    const Declaration& bar = Get(model, "Bar");
    // opens leads from the routine to the scope it begins, and owner leads from that scope back to
    // the routine; both directions are checked.
    const Scope& scope = model.scopes[bar.opens];
    EXPECT_EQ(scope.kind, ScopeKind::Routine);
    EXPECT_EQ(scope.owner, static_cast<std::uint32_t>(&bar - model.declarations.data()));
    // Asserted, since kNone is no valid index into references. The same holds for base below.
    ASSERT_NE(scope.qualifier, kNone);
    const Reference& inner = model.references[scope.qualifier];
    EXPECT_EQ(inner.name, "TInner");
    EXPECT_EQ(inner.reach, Reach::AfterDot);
    ASSERT_NE(inner.base, kNone);
    EXPECT_EQ(model.references[inner.base].name, "TOuter");
    // The qualifiers are recorded with the scope in which the heading stands, and not with the
    // routine's own scope that the heading opens.
    EXPECT_EQ(model.scopes[inner.scope].kind, ScopeKind::UnitImplementation);
}

// Follows one class from its declaration to its body and ancestors, then checks that members take
// the visibility of the section they stand in.
TEST(ParserTypes, ClassBodiesKnowTheirAncestorsVisibilitiesAndMemberFlags) {
    const SourceModel model = Parse(R"(
unit U;
interface
type
  TFoo = class(TBase, IIntf)
  private
    FCount: Integer;
    class var FShared: Integer;
  strict protected
    const Limit = 10;
  public
    property Count: Integer read FCount;
    property Tag;
  published
    class property Shared: Integer read FShared;
  end;
implementation
end.)");
    const Declaration& foo = Get(model, "TFoo");
    const Scope& body = model.scopes[foo.opens];
    EXPECT_EQ(body.kind, ScopeKind::ClassBody);
    // The class and the interface in the parentheses form one run in lists, in the order written.
    // Each entry is an index into types, and that type leads on to the name.
    ASSERT_EQ(body.ancestorCount, 2u);
    const TypeExpr& first = model.types[model.lists[body.firstAncestor]];
    EXPECT_EQ(model.references[first.ref].name, "TBase");
    EXPECT_EQ(model.references[model.types[model.lists[body.firstAncestor + 1]].ref].name, "IIntf");
    // An ancestor's name belongs to the scope around the class and not to the class body, so a
    // member cannot be taken for the ancestor.
    EXPECT_EQ(model.scopes[model.references[first.ref].scope].kind, ScopeKind::UnitInterface);
    EXPECT_EQ(model.types[foo.type].form, TypeForm::Class);
    // The body can be reached from the declaration and from its type, and both must give the same
    // scope.
    EXPECT_EQ(model.types[foo.type].scope, foo.opens);
    EXPECT_EQ(Get(model, "FCount").visibility, Visibility::Private);
    EXPECT_NE(Get(model, "FShared").flags & kClassMember, 0u);
    // "class var" begins no new visibility section, so FShared is still private.
    EXPECT_EQ(Get(model, "FShared").visibility, Visibility::Private);
    EXPECT_EQ(Get(model, "Limit").visibility, Visibility::StrictProtected);
    EXPECT_EQ(Get(model, "Count").visibility, Visibility::Public);
    // Tag is written without a type or accessors, the Pascal way of redeclaring an inherited
    // property, and the flag records that.
    EXPECT_NE(Get(model, "Tag").flags & kRedeclared, 0u);
    EXPECT_EQ(Get(model, "Shared").visibility, Visibility::Published);
    EXPECT_NE(Get(model, "Shared").flags & kClassMember, 0u);
}

// Covers class declarations without a body, and helpers, whose scope also records the type they
// extend.
TEST(ParserTypes, HelpersNameWhatTheyHelpAndForwardsAreMarked) {
    const SourceModel model = Parse(R"(
program P;
type
  TFwd = class;
  TFooHelper = class helper(TBaseHelper) for TFoo
  end;
  TIntHelper = type helper for Integer
  end;
begin end.)");
    EXPECT_NE(Get(model, "TFwd").flags & kForward, 0u);
    // A forward class has no body and so opens no scope; code that follows opens has to check for
    // kNone first.
    EXPECT_EQ(Get(model, "TFwd").opens, kNone);
    // The first element is spelled as a pair so that the element type of the list can be deduced;
    // the second is converted to it.
    for (const auto& [helper, helped] :
         {std::pair{"TFooHelper", "TFoo"}, {"TIntHelper", "Integer"}}) {
        const Scope& body = model.scopes[Get(model, helper).opens];
        EXPECT_EQ(body.kind, ScopeKind::HelperBody);
        // Asserted before it serves as an index into types.
        ASSERT_NE(body.helperFor, kNone);
        EXPECT_EQ(model.references[model.types[body.helperFor].ref].name, helped);
    }
    // The helper in the parentheses counts as an ancestor, while TFoo after "for" is recorded in
    // helperFor alone.
    EXPECT_EQ(model.scopes[Get(model, "TFooHelper").opens].ancestorCount, 1u);
}

// The link between an enum and its values is checked in both directions: from the type through
// lists to a value, and from a value through owner to the declaration.
TEST(ParserTypes, EnumValuesKnowTheirTypeAndScopedEnumsAreMarked) {
    const SourceModel model = Parse(R"(
program P;
type TColor = (clRed, clGreen);
var Mode: (mdA, mdB);
{$scopedenums on}
type TScoped = (sA);
begin end.)");
    const Declaration& color = Get(model, "TColor");
    const TypeExpr& enumType = model.types[color.type];
    ASSERT_EQ(enumType.form, TypeForm::Enum);
    ASSERT_EQ(enumType.count, 2u);
    // first is where the enum's run begins in lists, so first + 1 is its second value.
    EXPECT_EQ(model.declarations[model.lists[enumType.first + 1]].name, "clGreen");
    // Gives the index of a declaration by its distance from the start of the vector. The argument
    // must be an element of model.declarations itself; for a copy the distance would mean nothing.
    const auto index = [&](const Declaration& decl) {
        return static_cast<std::uint32_t>(&decl - model.declarations.data());
    };
    EXPECT_EQ(Get(model, "clGreen").owner, index(color));
    // The owner is the declaration whose type is the enum, here a variable, since the enum has no
    // name of its own.
    EXPECT_EQ(Get(model, "mdB").owner, index(Get(model, "Mode")));
    // The scopedenums switch applies from its place in the source onward: clRed comes before it
    // and sA after it. The values of both enums are declared in the enclosing scope, so this flag
    // is what tells them apart.
    EXPECT_EQ(Get(model, "clRed").flags & kScopedEnum, 0u);
    EXPECT_NE(Get(model, "sA").flags & kScopedEnum, 0u);
}

// One declaration for each form, then a closer look at those with parts. What count means depends
// on the form: index types for an array, type arguments for a specialised type.
TEST(ParserTypes, AreWrittenAsTheirFormsForTheResolverToFollow) {
    const SourceModel model = Parse(R"(
program P;
type
  TA = ^TNode;
  TB = array[0..9, TColor] of Unit1.TItem;
  TC = set of 'a'..'z';
  TD = file of Byte;
  TE = class of TObject;
  TF = specialize TMap<string, specialize TList<Integer>>;
  TG = type Integer;
  TH = string[20];
  TI = procedure(x: Integer) of object;
  TJ = Low(Byte)..High(Byte);
begin end.)");
    // Goes from the name to its declaration and from there to its type. The captured model has to
    // outlive the lambda, which it does within this test.
    const auto form = [&](const char* name) { return model.types[Get(model, name).type].form; };
    EXPECT_EQ(form("TA"), TypeForm::Pointer);
    EXPECT_EQ(form("TB"), TypeForm::Array);
    EXPECT_EQ(form("TC"), TypeForm::Set);
    EXPECT_EQ(form("TD"), TypeForm::File);
    EXPECT_EQ(form("TE"), TypeForm::ClassOf);
    EXPECT_EQ(form("TF"), TypeForm::Specialized);
    EXPECT_EQ(form("TG"), TypeForm::Distinct);
    EXPECT_EQ(form("TH"), TypeForm::String);
    EXPECT_EQ(form("TI"), TypeForm::Procedure);
    EXPECT_EQ(form("TJ"), TypeForm::Subrange);
    const TypeExpr& array = model.types[Get(model, "TB").type];
    // The two index types are 0..9 and TColor. The element type is not among them and is reached
    // through element.
    EXPECT_EQ(array.count, 2u);
    const Reference& item = model.references[model.types[array.element].ref];
    EXPECT_EQ(item.name, "TItem");
    // "Unit1.TItem" is a chain of two references: the type holds the last name, and base leads to
    // the one before the dot.
    EXPECT_EQ(model.references[item.base].name, "Unit1");
    const TypeExpr& map = model.types[Get(model, "TF").type];
    ASSERT_EQ(map.count, 2u);
    // string has a form of its own and is not a Named type with a reference to "string", even when
    // it is a type argument.
    EXPECT_EQ(model.types[model.lists[map.first]].form, TypeForm::String);
    const TypeExpr& list = model.types[model.lists[map.first + 1]];
    EXPECT_EQ(list.form, TypeForm::Specialized);
    // The inner TList<Integer> is itself an argument of TMap, so arguments can nest. Its reference
    // also tells how many arguments were written, here one.
    EXPECT_EQ(model.references[list.ref].typeArgumentCount, 1);
    // "of object" is a flag on the type expression and not on the declaration TI.
    EXPECT_NE(model.types[Get(model, "TI").type].flags & kOfObject, 0);
    const std::uint32_t procedure = model.types[Get(model, "TI").type].signature;
    // Asserted before use as an index. A procedural type keeps its parameters in a signature, in
    // the same way as a routine.
    ASSERT_NE(procedure, kNone);
    EXPECT_EQ(model.signatures[procedure].parameterCount, 1);
}

// A generic type has two scopes, one inside the other: the outer holds T and the inner holds the
// members.
TEST(ParserTypes, AGenericBodyLiesInsideItsParametersScope) {
    const SourceModel model = Parse(R"(
program P;
type generic TList<T: TObject> = class(specialize TBase<T>) end;
begin end.)");
    const Declaration& list = Get(model, "TList");
    EXPECT_NE(list.flags & kGeneric, 0u);
    const Scope& body = model.scopes[model.types[list.type].scope];
    EXPECT_EQ(body.kind, ScopeKind::ClassBody);
    // The chain of parents leads from the body to the type parameters, so a name used in a member
    // can reach T that way.
    EXPECT_EQ(model.scopes[body.parent].kind, ScopeKind::GenericParams);
    EXPECT_EQ(Get(model, "T").scope, body.parent);
    // The ancestor's argument T is looked up where T is declared.
    const std::uint32_t argument = test::FindUse(model, "T");
    // The index is asserted first, because kNone would read past the end of references.
    ASSERT_NE(argument, kNone);
    EXPECT_EQ(model.references[argument].scope, body.parent);
}

// One source with its uses entries in text form, so that a single comparison covers name, file,
// kind and section.
struct UsesClauseCase {
    const char* source;
    std::vector<std::string> entries;  ///< "name in-file kind @ScopeKind"
};

class ParserUsesClauses : public testing::TestWithParam<UsesClauseCase> {};

// Builds the text for each entry in source order. An entry without an "in" clause has an empty
// file, so A in the first case gives "A '' uses @UnitInterface".
TEST_P(ParserUsesClauses, NameEachUnitWholeWithItsFileAndSection) {
    const SourceModel model = Parse(GetParam().source);
    std::vector<std::string> entries;
    for (const UsesEntry& entry : model.uses) {
        // A dotted unit name is one reference with the name "B.C", unlike a dotted type name,
        // which is a chain linked by base.
        const Reference& ref = model.references[entry.reference];
        // Indexed directly by the entry's kind, so the order of these words must follow the order
        // of the enum's values.
        constexpr const char* kKinds[] = {"uses", "requires", "contains"};
        entries.push_back(std::string(ref.name) + " '" + std::string(entry.inFile) + "' " +
                          kKinds[static_cast<int>(entry.kind)] + " @" +
                          test::KindName(model.scopes[entry.scope].kind));
        EXPECT_EQ(ref.context, RefContext::UnitName);
    }
    EXPECT_EQ(entries, GetParam().entries);
}

// No name generator is given, so GoogleTest numbers the three cases 0 to 2. A package has no
// section of its own kind: its requires and contains entries are recorded in the Program scope.
INSTANTIATE_TEST_SUITE_P(
    Clauses, ParserUsesClauses,
    testing::Values(
        UsesClauseCase{"unit U; interface uses A, B.C in 'dir/bc.pas'; implementation uses D; end.",
                       {"A '' uses @UnitInterface", "B.C 'dir/bc.pas' uses @UnitInterface",
                        "D '' uses @UnitImplementation"}},
        UsesClauseCase{"program P; uses System.SysUtils; begin end.",
                       {"System.SysUtils '' uses @Program"}},
        UsesClauseCase{"package P; requires rtl, vcl; contains A in 'a.pas', B; end.",
                       {"rtl '' requires @Program", "vcl '' requires @Program",
                        "A 'a.pas' contains @Program", "B '' contains @Program"}}));

TEST(ParserModules, KnowTheirKindAndName) {
    // The last source has no module heading at all and counts as a Fragment.
    for (const auto& [source, kind] :
         {std::pair{"unit A.B; interface implementation end.", ModuleKind::Unit},
          {"program P; begin end.", ModuleKind::Program},
          {"library L; begin end.", ModuleKind::Library},
          {"package K; end.", ModuleKind::Package},
          {"procedure Loose; begin end;", ModuleKind::Fragment}}) {
        const SourceModel model = Parse(source);
        EXPECT_EQ(model.moduleKind, kind) << source;
        // Compares two truths: in these sources the module declaration is kNone for the fragment
        // and present for the other four.
        EXPECT_EQ(model.module == kNone, kind == ModuleKind::Fragment) << source;
    }
    // A unit opens two scopes in source order, even when both of its sections are empty.
    EXPECT_EQ(ScopeKinds(Parse("unit A.B; interface implementation end.")),
              (std::vector<std::string>{"UnitInterface", "UnitImplementation"}));
}

// The name-resolution fixtures compile with Free Pascal: each parses without a recovery.
struct FixtureIncludes {
    // The folder that FixtureInclude searches with its subfolders, so one project cannot pick up
    // an include file of another.
    std::filesystem::path project;
    // A deque leaves its elements in place when more are added at the end, so a text already
    // handed to the parser stays valid while further includes are read. A vector could move them.
    std::deque<std::string> texts;
};

// Reads in binary mode, so line ends stay as they are on disk. A file that cannot be opened gives
// an empty string and no error.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// An include file of a fixture: anywhere in its project's folder.
IncludeText FixtureInclude(void* context, std::string_view name, std::uint16_t) {
    // The context must be the address of a FixtureIncludes, since the cast from void* checks
    // nothing.
    auto& includes = *static_cast<FixtureIncludes*>(context);
    // The order of a directory walk is unspecified, so two include files of the same name in one
    // project would make the choice between them arbitrary.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(includes.project)) {
        // Compares the last part of the path with the whole requested name, so a request that
        // itself contains a folder finds nothing.
        if (entry.path().filename() == name) {
            // The text is stored in the context first and returned from there, because a local
            // string would be gone when the function returns.
            includes.texts.push_back(ReadAll(entry.path()));
            return {true, includes.texts.back()};
        }
    }
    return {};
}

// Parses the .pas and .pp files below the resolve folder, each with the includes of its own
// project, and demands a clean model without a recovery.
TEST(ParserResolveFixtures, ParseWithoutRecoveryIntoWholeModels) {
    const std::filesystem::path root = std::filesystem::path(CODEGLOW_TEST_DATA) / "resolve";
    std::size_t sources = 0;
    std::error_code error;
    // With the error argument, a folder that cannot be opened gives an empty walk instead of an
    // exception, and the check at the end then skips the test.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) {
        const std::string ext = entry.path().extension().string();
        // Include files with other extensions are not parsed by themselves; they come in through
        // FixtureInclude.
        if (!entry.is_regular_file() || (ext != ".pas" && ext != ".pp")) {
            continue;
        }
        std::filesystem::path project = entry.path().parent_path();
        // Climbs to the folder directly below root: a source in resolve/a/src starts at
        // resolve/a/src and stops at resolve/a. For a source that lies in root itself the second
        // condition ends the loop at once, before it could climb past root.
        while (project.parent_path() != root && project != root) {
            project = project.parent_path();
        }
        // Made anew for each source. The options below hold its address, so it must live until the
        // parse is over.
        FixtureIncludes includes{project, {}};
        ParseOptions options;
        // With these names defined, branches on FPC, UNIX and LINUX in the fixtures are the ones
        // that get parsed.
        options.conditions = StartConditionals({"fpc", "unix", "linux"});
        options.lex.readInclude = FixtureInclude;
        options.lex.includeContext = &includes;
        // A named variable and not a temporary, so the source text lives as long as the model made
        // from it.
        const std::string text = ReadAll(entry.path());
        const SourceModel model = ParseSource(text, options);
        EXPECT_EQ(ModelProblem(model), "") << entry.path();
        EXPECT_TRUE(model.recoveries.empty())
            << entry.path() << " line " << model.recoveries.front().pos.line;
        ++sources;
    }
    // Without a single source the loop has checked nothing, so the test reports itself as skipped
    // and not as passed.
    if (sources == 0) {
        GTEST_SKIP() << "no fixtures in " << root;
    }
}

}  // namespace
}  // namespace codeglow::pascal
