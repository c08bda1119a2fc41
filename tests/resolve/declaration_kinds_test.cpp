// The kind words a hover text gives declarations: one source with a declaration of each
// kind a reader tells apart, each name looked up and its word compared.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "pascal/declaration_parser.h"
#include "resolve/declaration_kinds.h"

namespace codeglow::resolve {
namespace {

// The order of declarations matters here. WordOf stops at the first one with a given name, so
// Shapes answers as the unit and not the variable, and Sides as the constant and not the property.
// A declaration put above another of the same name changes what the table below checks.
constexpr const char* kUnit = R"(unit Shapes;
interface
const
  Sides = 4;
  Origin: Integer = 0;
resourcestring
  SNoShape = 'no shape';
type
  TColor = (Red, Green);
  TColors = set of TColor;
  TPoints = array of Integer;
  PShape = ^TShape;
  TNotify = procedure(Sender: TObject) of object;
  TSize = Integer;
  TShape = class
  private
    FSides: Integer;
    class var Made: Integer;
  public
    constructor Create;
    destructor Destroy; override;
    procedure Add(A: Integer);
    function Area: Double;
    class function Count: Integer;
    property Sides: Integer read FSides;
  end;
  TShapeClass = class of TShape;
  TCorner = record X: Integer; end;
  TOld = object end;
  IShape = interface end;
  TShapeHelper = class helper for TShape end;
  generic TList<TItem> = class end;
var
  Shapes: TShape;
threadvar
  Current: TShape;
procedure Draw(Times: Integer);
function Total: Integer;
operator + (A, B: TCorner): TCorner;
implementation
procedure Draw(Times: Integer);
label Done;
var
  Step: Integer;
begin
  try
    for Step := 1 to Times do ;
  except
    on Problem: TObject do ;
  end;
Done:
end;
function Total: Integer;
begin
end;
operator + (A, B: TCorner): TCorner;
begin
end;
constructor TShape.Create; begin end;
destructor TShape.Destroy; begin end;
procedure TShape.Add(A: Integer); begin end;
function TShape.Area: Double; begin end;
class function TShape.Count: Integer; begin end;
end.
)";

// The word of the first declaration named name (kind "any") or of that kind of declaration.
std::string WordOf(const pascal::SourceModel& model, std::string_view name) {
    // Names are compared letter for letter, although Pascal ignores case, so a caller has to spell
    // a name as kUnit does.
    for (std::uint32_t d = 0; d < model.declarations.size(); ++d) {
        if (model.declarations[d].name == name) {
            // KindWordOf gives an index into KindWords(), not the word itself.
            return std::string(KindWords()[KindWordOf(model, d)]);
        }
    }
    // This text equals no word in the expected table, so a name the parser did not declare shows
    // up as a plain mismatch.
    return "(not declared)";
}

TEST(DeclarationKinds, EachKindOfDeclarationHasItsWord) {
    pascal::ParseOptions options;
    // kUnit has no mode directive of its own, so the mode for its classes and its generic comes
    // from here.
    options.conditions = pascal::StartConditionals({}, pascal::CompilerMode::ObjFpc);
    const pascal::SourceModel model = pascal::ParseSource(kUnit, options);
    // Some rows share a word on purpose: Add and Area are both "method" though one is a procedure
    // and the other a function, while the free routines Draw and Total are told apart.
    const struct {
        std::string_view name;
        std::string_view word;
    } cases[] = {
        {"Shapes", "unit"},
        {"Sides", "constant"},
        {"Origin", "typed constant"},
        {"SNoShape", "resource string"},
        {"TColor", "enumerated type"},
        {"Red", "enumerated value"},
        {"TColors", "set type"},
        {"TPoints", "array type"},
        {"PShape", "pointer type"},
        {"TNotify", "procedural type"},
        {"Sender", "parameter"},
        {"TSize", "type"},
        {"TShape", "class"},
        {"FSides", "field"},
        {"Made", "class field"},
        {"Create", "constructor"},
        {"Destroy", "destructor"},
        {"Add", "method"},
        {"Area", "method"},
        {"Count", "class method"},
        {"TShapeClass", "class reference"},
        {"TCorner", "record"},
        {"TOld", "object"},
        {"IShape", "interface"},
        {"TShapeHelper", "helper"},
        {"TList", "class"},
        {"TItem", "type parameter"},
        {"Current", "thread variable"},
        {"Draw", "procedure"},
        {"Total", "function"},
        {"Times", "parameter"},
        {"Done", "label"},
        {"Step", "local variable"},
        {"Problem", "exception variable"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WordOf(model, c.name), c.word) << c.name;
    }
    // A unit's variable, found past its name's other declarations.
    bool variable = false;
    // WordOf cannot reach this variable, since it returns "unit" for Shapes. The scan therefore
    // visits all declarations, and the flag stays true once one Shapes has the word "variable".
    for (std::uint32_t d = 0; d < model.declarations.size(); ++d) {
        variable = variable || (model.declarations[d].name == "Shapes" &&
                                KindWords()[KindWordOf(model, d)] == "variable");
    }
    EXPECT_TRUE(variable);
}

TEST(DeclarationKinds, AProgramAndALibraryAreSaidSo) {
    pascal::ParseOptions options;
    // Each pair deduces two const char* members, so the literals may differ in length and still
    // form one list.
    for (const auto& [source, word] : {std::pair{"program Demo; begin end.", "program"},
                                       std::pair{"library Tools; begin end.", "library"}}) {
        const pascal::SourceModel model = pascal::ParseSource(source, options);
        // The index is checked before it is used below; a failure ends the test at once, leaving
        // later sources untried.
        ASSERT_LT(model.module, model.declarations.size()) << source;
        EXPECT_EQ(KindWords()[KindWordOf(model, model.module)], word);
    }
}

}  // namespace
}  // namespace codeglow::resolve
