// The names code uses: how each is reached, what follows it, the scope it is looked up
// from, and the scopes statements open.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "parser_test_support.h"

namespace codeglow::pascal {
namespace {

using test::CaseName;

using test::Declarations;
using test::FindUse;
using test::Parse;
using test::ScopeKinds;
using test::Uses;

// One row of the table: a source, the mode to parse it in and the uses expected of it. An entry of
// uses gives the name, its reach, its role and @scope, then whichever apply of .base, (argument
// count), [] for an index, ^ for a dereference, <generic argument count> and := for an
// assignment's target. So A.B(1, @G, E.F)[2]^.C := D gives B with .A (3)[]^ after its scope, and C
// with .B := after it.
struct UseCase {
    const char* name;
    CompilerMode mode;
    const char* source;
    // Order and repeats count, since whole vectors are compared. A name used twice must be listed
    // twice, each at its place in the source, as B is in delphi_generics_and_comparisons.
    std::vector<std::string> uses;  ///< the non-declaring references, as Uses() spells them
};

// Empty because the parameter is all a case needs. Both instantiations below run the same TEST_P
// body, and their prefixes, Expressions and Statements, keep the cases of one apart from those of
// the other.
class ParserReferences : public testing::TestWithParam<UseCase> {};

TEST_P(ParserReferences, FromItsScopeAfterWhatPrecedesIt) {
    const SourceModel model = Parse(GetParam().source, GetParam().mode);
    EXPECT_EQ(Uses(model), GetParam().uses);
    // ModelProblem returns an empty string when it finds nothing wrong, so a failure here prints
    // the problem itself.
    EXPECT_EQ(ModelProblem(model), "");
    // Without this check a case could pass although the parser had lost its way and picked up
    // again later. The sources in both tables must parse with no recovery at all.
    EXPECT_TRUE(model.recoveries.empty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Expressions, ParserReferences, testing::Values(
    UseCase{"dots_calls_indexes_dereferences", CompilerMode::ObjFpc, R"(
program P;
begin
  A.B(1, @G, E.F)[2]^.C := D;
  Foo := TBar(Baz).Qux;
  X := SysUtils.Format('%d', [1]);
end.)",
        {"A Plain Code @Program", "B AfterDot Code @Program .A (3)[]^", "G Plain Code @Program",
         "E Plain Code @Program", "F AfterDot Code @Program .E",
         "C AfterDot Code @Program .B :=", "D Plain Code @Program",
         "Foo Plain Code @Program :=", "TBar Plain Code @Program (1)", "Baz Plain Code @Program",
         "Qux AfterDot Code @Program .TBar", "X Plain Code @Program :=",
         "SysUtils Plain Code @Program", "Format AfterDot Code @Program .SysUtils (2)"}},
    UseCase{"inherited", CompilerMode::ObjFpc, R"(
program P;
begin
  inherited Create(X);
  inherited;
  Y := inherited Get;
end.)",
        {"Create AfterInherited Code @Program (1)", "X Plain Code @Program",
         "inherited BareInherited Code @Program", "Y Plain Code @Program :=",
         "Get AfterInherited Code @Program"}},
    UseCase{"expression_generics", CompilerMode::ObjFpc, R"(
program P;
begin
  L := specialize TList<Integer>.Create;
  M := TValue.specialize From<Byte>(1);
end.)",
        {"L Plain Code @Program :=", "TList Plain Code @Program <1>",
         "Integer Plain Type @Program", "Create AfterDot Code @Program .TList",
         "M Plain Code @Program :=", "TValue Plain Code @Program",
         "From AfterDot Code @Program .TValue (1) <1>", "Byte Plain Type @Program"}},
    UseCase{"delphi_generics_and_comparisons", CompilerMode::Delphi, R"(
program P;
begin
  L := TList<Integer>.Create;
  B := X < Y;
  if (A < B) and (C > D) then ;
end.)",
        {"L Plain Code @Program :=", "TList Plain Code @Program <1>",
         "Integer Plain Type @Program", "Create AfterDot Code @Program .TList",
         "B Plain Code @Program :=", "X Plain Code @Program", "Y Plain Code @Program",
         "A Plain Code @Program", "B Plain Code @Program", "C Plain Code @Program",
         "D Plain Code @Program"}},
    UseCase{"record_constants", CompilerMode::ObjFpc, R"(
program P;
const
  Origin: TPoint = (X: 1; Y: Ord('a'));
  Pair: array[0..1] of TPoint = ((X: 0; Y: 0), (X: 1; Y: Z));
var
  Line: TLine = (A: (X: 1; Y: 2); B: (X: 3));
begin end.)",
        // A field's base is what it initializes: the constant or variable, or the field
        // whose value holds it.
        {"TPoint Plain Type @Program", "X Plain RecordField @Program .Origin",
         "Y Plain RecordField @Program .Origin", "Ord Plain Code @Program (1)",
         "TPoint Plain Type @Program", "X Plain RecordField @Program .Pair",
         "Y Plain RecordField @Program .Pair", "X Plain RecordField @Program .Pair",
         "Y Plain RecordField @Program .Pair", "Z Plain Code @Program",
         "TLine Plain Type @Program", "A Plain RecordField @Program .Line",
         "X Plain RecordField @Program .A", "Y Plain RecordField @Program .A",
         "B Plain RecordField @Program .Line", "X Plain RecordField @Program .B"}}),
    CaseName());

// These cases are mainly about the scope after the @. In "with R, L.Items" the second subject is
// already looked up from the scope the first one opened, so R is @Program but L is @With. A
// handler's type, EFoo, is looked up outside the handler and its body inside. A parameter's type
// belongs to @Routine, while the message constant of the same method belongs to @ClassBody. A
// plain begin..end opens no scope in the ObjFpc cases, and neither comments nor the asm body yield
// any use.
INSTANTIATE_TEST_SUITE_P(Statements, ParserReferences, testing::Values(
    UseCase{"with_except_for_in", CompilerMode::ObjFpc, R"(
program P;
begin
  with R, L.Items do
    X := Count;
  for Item in L do
    Use(Item);
  try
  except
    on E: EFoo do Log(E.Message);
    on EBar do ;
    else raise;
  end;
end.)",
        {"R Plain Code @Program", "L Plain Code @With", "Items AfterDot Code @With .L",
         "X Plain Code @With :=", "Count Plain Code @With", "Item Plain Code @Program",
         "L Plain Code @Program", "Use Plain Code @Program (1)", "Item Plain Code @Program",
         "EFoo Plain Type @Program", "Log Plain Code @ExceptHandler (1)",
         "E Plain Code @ExceptHandler", "Message AfterDot Code @ExceptHandler .E",
         "EBar Plain Type @Program"}},
    UseCase{"labels_asm_comments_strings", CompilerMode::ObjFpc, R"(
program P;
label Done, 10;
begin
  goto Done;
  10: X := 'Y {not a comment}';  // Z
  { W } (* V *)
  Done: asm mov eax, Q end;
end.)",
        {"Done Plain Label @Program", "10 Plain Label @Program", "X Plain Code @Program :=",
         "Done Plain Label @Program"}},
    UseCase{"case_repeat_while_if", CompilerMode::ObjFpc, R"(
program P;
begin
  case K of
    cA, cB: A;
    cC..cD: begin B end;
  else C;
  end;
  repeat D until E;
  while F do if G then H else I;
end.)",
        {"K Plain Code @Program", "cA Plain Code @Program", "cB Plain Code @Program",
         "A Plain Code @Program", "cC Plain Code @Program", "cD Plain Code @Program",
         "B Plain Code @Program", "C Plain Code @Program", "D Plain Code @Program",
         "E Plain Code @Program", "F Plain Code @Program", "G Plain Code @Program",
         "H Plain Code @Program", "I Plain Code @Program"}},
    UseCase{"delphi_inline_variables", CompilerMode::Delphi, R"(
program P;
begin
  var I: Integer := 0;
  for var J := 1 to 2 do
    I := I + J;
  Use(I);
end.)",
        {"Integer Plain Type @Block", "I Plain Code @Block :=", "I Plain Code @Block",
         "J Plain Code @Block", "Use Plain Code @Block (1)", "I Plain Code @Block"}},
    UseCase{"properties_and_directives", CompilerMode::ObjFpc, R"(
program P;
type
  TFoo = class(TInterfacedObject, IFoo)
    procedure IFoo.Bar = DoBar;
    procedure WMPaint(var Msg: TMessage); message WM_PAINT;
    property Data: Integer read FRec.Value write SetData stored IsStored default 3;
  end;
function Ext: Integer; cdecl; external LibName name 'ext';
begin end.)",
        {"TInterfacedObject Plain Type @Program", "IFoo Plain Type @Program",
         "IFoo Plain Type @ClassBody", "Bar AfterDot Code @ClassBody .IFoo",
         "DoBar Plain Code @ClassBody", "TMessage Plain Type @Routine",
         "WM_PAINT Plain Code @ClassBody", "Integer Plain Type @ClassBody",
         "FRec Plain PropertyAccess @ClassBody",
         "Value AfterDot PropertyAccess @ClassBody .FRec",
         "SetData Plain PropertyAccess @ClassBody", "IsStored Plain PropertyAccess @ClassBody",
         "Integer Plain Type @Routine", "LibName Plain Code @Program"}}), CaseName());
// clang-format on

TEST(ParserArguments, TellWhatEachArgumentOfACallIs) {
    // Each argument is there for its form. The near pairs matter most: 'xy' is a String but 'c' a
    // Char, #13 is a Char too, -3 is one Integer despite its sign, $FF is an Integer like 1, and A
    // + B is Other because it is neither a literal nor a single designator.
    const SourceModel model =
        Parse("begin F(1, 'xy', nil, 'c', 2.5, @G, [1], -3, E.F, A + B, #13, $FF) end.");
    // F is also the last name of the argument E.F, so the count checked next confirms that the
    // call was found and not that one.
    const Reference& call = model.references[FindUse(model, "F")];
    // This has to stop the test when it fails, because the fixed offsets 8 and 1 used further down
    // assume that the twelve arguments exist.
    ASSERT_EQ(call.argumentCount, 12);
    std::vector<ArgumentKind> kinds;
    // The arguments of a call lie side by side in model.arguments, from firstArgument on, in the
    // order they are written.
    for (std::uint32_t k = 0; k < call.argumentCount; ++k) {
        kinds.push_back(model.arguments[call.firstArgument + k].kind);
    }
    using K = ArgumentKind;
    EXPECT_EQ(kinds,
              (std::vector<K>{K::Integer, K::String, K::Nil, K::Char, K::Real, K::AddressOf, K::Set,
                              K::Integer, K::Reference, K::Other, K::Char, K::Integer}));
    // Offset 8 counts from zero and is therefore the ninth argument, E.F. A designator's argument
    // refers to its last name, here F reached after a dot, and the base E has to be found through
    // that reference.
    const Argument& designator = model.arguments[call.firstArgument + 8];
    EXPECT_EQ(model.references[designator.reference].name, "F");
    EXPECT_EQ(model.references[designator.reference].reach, Reach::AfterDot);
    // The text of a literal is kept as written, quotes included.
    EXPECT_EQ(model.arguments[call.firstArgument + 1].text, "'xy'");
    // The @ is recorded twice: as the kind of the argument, and as a flag on the reference to G
    // itself.
    EXPECT_NE(model.references[FindUse(model, "G")].flags & kAddressOf, 0);
}

TEST(ParserStatementScopes, WithScopesNestAndKnowTheirSubjects) {
    // A with statement that lists two subjects is modelled as two nested ones. Scope 0 is the
    // Fragment, which is what a source without a program or unit heading gets, scope 1 belongs to
    // R and scope 2 to L.Items.
    const SourceModel model = Parse("begin with R, L.Items do X := 1; end.");
    EXPECT_EQ(ScopeKinds(model), (std::vector<std::string>{"Fragment", "With", "With"}));
    const Scope& outer = model.scopes[1];
    const Scope& inner = model.scopes[2];
    EXPECT_EQ(inner.parent, 1u);
    EXPECT_EQ(model.references[outer.subject].name, "R");
    // The subject is the last name of the designator, Items and not L, since that is the value
    // whose members the scope brings in.
    EXPECT_EQ(model.references[inner.subject].name, "Items");
    // The body is looked up from the innermost scope, so a search that follows parent goes through
    // Items first, then R, then the Fragment.
    EXPECT_EQ(model.references[FindUse(model, "X")].scope, 2u);
}

TEST(ParserStatementScopes, AHandlerHoldsItsExceptionVariable) {
    const SourceModel model = Parse("begin try except on E: EFoo do E.Free; end; end.");
    const Declaration* e = test::Find(model, "E");
    // An assertion that ends the test, as the following lines dereference the pointer.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, DeclKind::ExceptionVar);
    EXPECT_EQ(model.scopes[e->scope].kind, ScopeKind::ExceptHandler);
    // Find returns a pointer into model.declarations, so subtracting the start of that vector
    // gives the index under which scopes know their owner. This ties the two together both ways:
    // the variable names its scope, and the scope names the variable.
    EXPECT_EQ(model.scopes[e->scope].owner,
              static_cast<std::uint32_t>(e - model.declarations.data()));
    // A declaration holds an index into types, and the type in turn holds an index into
    // references, where the name EFoo is found.
    EXPECT_EQ(model.references[model.types[e->type].ref].name, "EFoo");
}

TEST(ParserStatementScopes, InlineVariablesAreDelphisOnly) {
    // One source serves both modes, so any difference between the two models comes from the mode
    // alone.
    const char* source = "procedure Run; begin var I: Integer := 0; for var J := 1 to 2 do ; end;";
    const SourceModel delphi = Parse(source, CompilerMode::Delphi);
    EXPECT_EQ(
        Declarations(delphi),
        (std::vector<std::string>{"Routine Run @Fragment", "Local I @Block", "ForVar J @Block"}));
    // The flag marks a declaration that Free Pascal would not accept, so code that reads the model
    // can tell it apart from an ordinary local.
    EXPECT_NE(test::Find(delphi, "I")->flags & kNotFpc, 0u);
    const std::vector<std::string> kinds = ScopeKinds(delphi);
    EXPECT_EQ(kinds, (std::vector<std::string>{"Fragment", "Routine", "Block", "Block"}));
    EXPECT_EQ(delphi.scopes[3].parent, 2u);
    // Free Pascal has no inline variables: elsewhere "var" ends the block, as a lost one.
    const SourceModel objfpc = Parse(source, CompilerMode::ObjFpc);
    const Declaration* i = test::Find(objfpc, "I");
    EXPECT_TRUE(i == nullptr || objfpc.scopes[i->scope].kind != ScopeKind::Block);
    EXPECT_FALSE(objfpc.recoveries.empty());
}

TEST(ParserDeclaringNames, EscapedOnesSayTheirAmpersandIsBeforeThem) {
    const SourceModel model = Parse("var &type: Integer; begin &type := 1 end.");
    EXPECT_NE(test::Find(model, "type")->flags & kEscapedName, 0u);
    const Reference& use = model.references[FindUse(model, "type")];
    EXPECT_NE(use.flags & kEscaped, 0);
    // Columns count from 0. The ampersand of the second &type is at 26, so 27 is the letter t: the
    // position is that of the name proper, and kEscaped says that one more character stands before
    // it. Code that replaces or highlights the whole spelling must step back by one.
    EXPECT_EQ(use.pos.column, 27u);
}

// Declaring names are kept in the same list as uses, and this test reads that list directly to see
// both kinds in source order.
TEST(ParserDeclaringNames, AreRecordedWithTheirDeclarationAtTheirPlace) {
    const SourceModel model = Parse("program P;\nvar Count: Integer;\nbegin Count := 1 end.");
    std::vector<std::string> seen;
    // Spells each reference as name@line:column and adds =Kind for a declaring one. The reach is
    // tested before ref.declaration is used as an index, so a mere use never reads the
    // declarations.
    for (const Reference& ref : model.references) {
        seen.push_back(
            std::string(ref.name) + "@" + std::to_string(ref.pos.line) + ":" +
            std::to_string(ref.pos.column) +
            (ref.reach == Reach::Declaring
                 ? "=" + std::string(test::KindName(model.declarations[ref.declaration].kind))
                 : ""));
    }
    // Lines count from 1 and columns from 0: in "program P;" the seven letters and the blank fill
    // 0 to 7, which puts P at 1:8. The last entry has no kind because Count is only used there.
    EXPECT_EQ(seen, (std::vector<std::string>{"P@1:8=Module", "Count@2:4=Var", "Integer@2:11",
                                              "Count@3:6"}));
}

// Include files from a table.
IncludeText FromTable(void* context, std::string_view name, std::uint16_t) {
    // The table arrives as an untyped pointer, so this cast must name the same map type that the
    // test below stores in includeContext.
    const auto& table = *static_cast<const std::map<std::string, std::string>*>(context);
    const auto found = table.find(std::string(name));
    // An unknown name gives a default IncludeText, and a known one sets the first member to true
    // along with the text, so an empty file can still be told from a missing one.
    return found == table.end() ? IncludeText{} : IncludeText{true, found->second};
}

TEST(ParserIncludeFiles, BelongToTheUnitThatIncludesThemAtTheDirectivesPlace) {
    // decls.inc includes nested.inc on its second line, which makes one include sit two levels
    // deep, while body.inc is included from within a routine.
    const std::map<std::string, std::string> files = {
        {"decls.inc", "const FromInc = 1;\n{$I nested.inc}"},
        {"nested.inc", "var Deep: Integer;"},
        {"body.inc", "Deep := FromInc;"}};
    ParseOptions options;
    options.conditions = StartConditionals({}, CompilerMode::ObjFpc);
    options.lex.readInclude = FromTable;
    // includeContext takes no pointer to const, hence the const_cast. FromTable casts back to a
    // const map and only reads it.
    options.lex.includeContext = const_cast<std::map<std::string, std::string>*>(&files);
    const SourceModel model = ParseSource(
        "unit U;\ninterface\n{$I decls.inc}\nimplementation\nprocedure P;\nbegin\n  {$I "
        "body.inc}\nend;\nend.",
        options);
    EXPECT_EQ(ModelProblem(model), "");
    // Included declarations get the scope of the place where the directive stands, even Deep,
    // which arrives through two directives.
    EXPECT_EQ(
        Declarations(model),
        (std::vector<std::string>{"Module U @UnitInterface", "Const FromInc @UnitInterface",
                                  "Var Deep @UnitInterface", "Routine P @UnitImplementation"}));
    // Index 0 is the unit itself, and the includes follow in the order they are opened: decls.inc
    // is 1, nested.inc 2 and body.inc 3. The assertion protects the indexing after it.
    ASSERT_EQ(model.files.size(), 4u);
    EXPECT_EQ(model.files[2].name, "nested.inc");
    EXPECT_EQ(model.files[2].includedFrom, 1);
    EXPECT_EQ(model.files[2].line, 2u);
    const Declaration& fromInc = *test::Find(model, "FromInc");
    EXPECT_EQ(fromInc.pos.file, 1);
    EXPECT_EQ(fromInc.pos.line, 1u);
    EXPECT_EQ(fromInc.pos.column, 6u);
    EXPECT_EQ(test::Find(model, "Deep")->pos.file, 2);
    const Reference& use = model.references[FindUse(model, "Deep")];
    EXPECT_EQ(use.pos.file, 3);
    // The file changes to body.inc but the scope does not: the text is still inside the body of P.
    EXPECT_EQ(model.scopes[use.scope].kind, ScopeKind::Routine);
}

TEST(ParserConditionals, OnlyTheCompiledBranchIsParsed) {
    // Both branches open a procedure with begin, and they share the one end after {$endif}.
    // Parsing the two together would leave a begin without its end, so the checks for no
    // recoveries also show that one branch was left out.
    const char* source = R"(program P;
{$ifdef FOO}
procedure A(x: Integer); begin
{$else}
procedure B; begin
{$endif}
end;
begin
  {$ifdef NOPE} X.Y := 1; {$endif}
  {$if declared(Foo)} Z := 1; {$endif}
end.)";
    const SourceModel without = Parse(source);
    // The define is given as foo and tested as FOO, so names of defines must match in any case.
    const SourceModel with = Parse(source, CompilerMode::ObjFpc, {"foo"});
    EXPECT_NE(test::Find(without, "B"), nullptr);
    EXPECT_EQ(test::Find(without, "A"), nullptr);
    EXPECT_NE(test::Find(with, "A"), nullptr);
    EXPECT_EQ(test::Find(with, "B"), nullptr);
    EXPECT_TRUE(without.recoveries.empty());
    EXPECT_TRUE(with.recoveries.empty());
    const Reference& x = without.references[FindUse(without, "X")];
    const Reference& y = without.references[FindUse(without, "Y")];
    // Names in a branch that is off are still recorded, but marked as inactive code and not as
    // active. The mask leaves out the other flags, which this test says nothing about.
    EXPECT_EQ(x.flags & (kActive | kInactiveCode), kInactiveCode);
    EXPECT_EQ(y.reach, Reach::AfterDot);
    // The link from Y to its base X is made in inactive code as well.
    EXPECT_EQ(without.references[y.base].name, "X");
    const Reference& z = without.references[FindUse(without, "Z")];
    // Whether Foo is declared is not settled by the directives, so the branch counts as compiled
    // and its names carry a mark of doubt.
    EXPECT_EQ(z.flags & (kActive | kDoubtful), kActive | kDoubtful);
}

TEST(ParserConditionals, MacrosStandForTheDirectivesTheyName) {
    const SourceModel model = Parse(R"(program P;
{$macro on}{$define extdecl:=cdecl}
type TProc = procedure(x: Integer); extdecl;
function F(a: Integer): Integer; extdecl; external 'lib';
begin end.)");
    EXPECT_TRUE(model.recoveries.empty());
    // The word external comes after extdecl, so this flag shows that the parser took the macro for
    // cdecl and went on reading the directives of F behind it.
    EXPECT_NE(test::Find(model, "F")->flags & kExternal, 0u);
}

}  // namespace
}  // namespace codeglow::pascal
