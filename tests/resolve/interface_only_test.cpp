// A unit cut to what other units see of it: a program using it gets the answers it gets
// from the whole unit, while the cut keeps only the references other units read (the
// names its types and uses clauses are written with) and no source text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codeglow/ascii_case.h"
#include "pascal/declaration_parser.h"
#include "resolve/declaration_anchors.h"
#include "resolve/interface_only.h"
#include "resolve/name_resolver.h"

namespace codeglow::resolve {
namespace {

// Each member gives the program below a different path to resolve: overloads of Move, properties
// over private fields, a function returning its own class, an array of records, a pointer to a
// record. TList only renames a type of Classes, so following it leads through this unit into a
// third one.
constexpr const char* kShapes = R"(unit Shapes;
{$mode objfpc}
interface
uses Classes;
type
  TKind = (Round, Square);
  TPoint = record X, Y: Integer; end;
  PPoint = ^TPoint;
  TCorners = array[0..3] of TPoint;
  TShape = class(TObject)
  private
    FCorner: TPoint;
    FNext: TShape;
    function GetCount: Integer;
  public
    Kind: TKind;
    Corners: TCorners;
    procedure Move(DX, DY: Integer); overload;
    procedure Move(const P: TPoint); overload;
    function Twin: TShape;
    property Corner: TPoint read FCorner write FCorner;
    property Next: TShape read FNext;
    property Count: Integer read GetCount;
  end;
  TList = Classes.TList;
const
  Sides = 2 + 2;
  Origin: TPoint = (X: 0; Y: 0);
function Area(S: TShape): Integer;
var
  Last: PPoint;
implementation
function TShape.GetCount: Integer; begin Result := Sides; end;
procedure TShape.Move(DX, DY: Integer); begin end;
procedure TShape.Move(const P: TPoint); begin end;
function TShape.Twin: TShape; begin Result := Self; end;
function Area(S: TShape): Integer; begin Result := S.Count; end;
end.)";

// The program does not use this unit itself. L.Count gets here only through the TList alias in
// Shapes, so it fails to resolve if the cut loses the reference Classes.TList.
constexpr const char* kClasses = R"(unit Classes;
interface
type
  TList = class
    Count: Integer;
  end;
implementation
end.)";

// Move(1, 2) and Move(P) need the parameters of both overloads. S.Twin.Next.Corner.X goes from a
// function's result to a property of type TShape, then to a TPoint property and its field X, so
// one type missing from the cut breaks the rest of the chain.
constexpr const char* kDrawing = R"(program Drawing;
{$mode objfpc}
uses Shapes;
var
  S: TShape;
  L: TList;
  P: TPoint;
begin
  S.Move(1, 2);
  S.Move(P);
  P := S.Corner;
  S.Twin.Next.Corner.X := Sides;
  S.Corners[1].Y := Last^.X;
  L.Count := Area(S) + Ord(S.Kind) + Ord(Round);
  P := Origin;
end.)";

// The whole unit and the one to be cut are parsed with the same options, so differences between
// their answers come from the cut.
pascal::SourceModel Parse(const char* source) {
    pascal::ParseOptions options;
    options.conditions = pascal::StartConditionals({}, pascal::CompilerMode::ObjFpc);
    return pascal::ParseSource(source, options);
}

// Model 0 the program, 1 Shapes, 2 Classes.
std::uint32_t FindUnit(void*, std::uint32_t, std::string_view name) {
    // The numbers are positions in the models list that Answers builds, so the two must change
    // together. Who is asking makes no difference, and a name other than these two gives kNone.
    return EqualsIgnoringAsciiCase(name, "Shapes")    ? 1
           : EqualsIgnoringAsciiCase(name, "Classes") ? 2
                                                      : kNone;
}

/// "Name@line -> model:declaration" for every name the program uses.
std::vector<std::string> Answers(const pascal::SourceModel& program,
                                 const pascal::SourceModel& shapes,
                                 const pascal::SourceModel& classes) {
    // The set holds pointers, so the three models must outlive the resolver. Each call makes a new
    // resolver, and nothing found with the whole unit carries over to the cut one.
    ModelSet set;
    set.models = {&program, &shapes, &classes};
    set.findUnit = FindUnit;
    Resolver resolver = MakeResolver(set);
    std::vector<std::string> answers;
    for (std::uint32_t r = 0; r < program.references.size(); ++r) {
        const pascal::Reference& ref = program.references[r];
        if (ref.reach == pascal::Reach::Declaring) {
            continue;
        }
        // Index 0 is the program. The answer holds the declaration's index, so a hit at
        // declaration 5 of Shapes reads "1:5", and the cut matches only if the declarations it
        // keeps stay at their old indices.
        const Target t = ResolveReference(resolver, 0, r);
        answers.push_back(
            std::string(ref.name) + "@" + std::to_string(ref.pos.line) + " -> " +
            (t.found() ? std::to_string(t.model) + ":" + std::to_string(t.declaration) : "none"));
    }
    return answers;
}

TEST(InterfaceOnly, AnswersOtherUnitsAsTheWholeUnitDoes) {
    const pascal::SourceModel program = Parse(kDrawing);
    const pascal::SourceModel whole = Parse(kShapes);
    const pascal::SourceModel classes = Parse(kClasses);
    // Declared ahead of the inner block so that it outlives the cut model, which is filled
    // together with it.
    std::string names;
    std::vector<std::string> expected;
    {
        // The cut unit's names are its own copies: its text is gone before it is asked.
        std::string text = kShapes;
        pascal::SourceModel cut = Parse(text.c_str());
        KeepInterfaceOnly(cut, names);
        // The new text has the same length and overwrites the old characters, so a name still
        // viewing them would read as a run of # and match nothing.
        text.assign(text.size(), '#');
        const std::vector<std::string> got = Answers(program, cut, classes);
        expected = Answers(program, whole, classes);
        EXPECT_EQ(got, expected);
        for (const pascal::Reference& ref : cut.references) {
            EXPECT_NE(ref.reach, pascal::Reach::Declaring) << ref.name;
            EXPECT_EQ(ref.argumentCount, 0) << ref.name;
        }
        // Less than a third of the references may remain: 20 kept would need at least 61 in the
        // whole unit.
        EXPECT_LT(cut.references.size() * 3, whole.references.size());
        EXPECT_TRUE(cut.arguments.empty());
    }
    // The uses this checks resolve at all: a cut that kept nothing would answer none.
    std::size_t found = 0;
    for (const std::string& answer : expected) {
        found += answer.ends_with(" -> none") ? 0 : 1;
    }
    // A minimum and not the full count, because Ord is declared in none of the three sources.
    EXPECT_GE(found, 20u);
}

TEST(InterfaceOnly, AnchorsOtherUnitsReachLeaveOutParametersAndResults) {
    const pascal::SourceModel model = Parse(kShapes);
    const Anchors all = DeclarationAnchors(model);
    const Anchors reached = AnchorsOtherUnitsReach(model);
    // The loop reads both lists with one index, so unequal sizes must stop the test here.
    ASSERT_EQ(reached.size(), all.size());
    std::size_t left = 0;
    for (std::uint32_t d = 0; d < all.size(); ++d) {
        const pascal::DeclKind kind = model.declarations[d].kind;
        if (kind == pascal::DeclKind::Parameter || kind == pascal::DeclKind::Result) {
            EXPECT_EQ(reached[d], "") << all[d];
            // Counts the anchors that were really taken away, so the test cannot pass merely
            // because parameters had none to begin with. DX, DY, P and S each stand in a heading
            // and again in a body, which makes eight parameters against the bound of more than
            // five.
            left += all[d].empty() ? 0 : 1;
        } else {
            // The other anchors stay exactly as they were, numbers after a repeated name included.
            EXPECT_EQ(reached[d], all[d]);
        }
    }
    EXPECT_GT(left, 5u);
    EXPECT_LE(reached.bytes(), all.bytes());
}

}  // namespace
}  // namespace codeglow::resolve
