// The anchors declarations get on their pages: qualified by the types and routines they
// are declared in, numbered when a name comes again in one file, the same for a unit cut
// to its interface as for the whole unit, and none the line anchors could be.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pascal/declaration_parser.h"
#include "resolve/declaration_anchors.h"
#include "resolve/interface_only.h"

namespace codeglow::resolve {
namespace {

pascal::SourceModel Parse(const char* source) {
    pascal::ParseOptions options;
    options.conditions = pascal::StartConditionals({}, pascal::CompilerMode::ObjFpc);
    return pascal::ParseSource(source, options);
}

/// "name@line anchor" for each declaration that has an anchor.
std::vector<std::string> Listed(const pascal::SourceModel& model, const Anchors& anchors) {
    std::vector<std::string> lines;
    for (std::size_t d = 0; d < anchors.size(); ++d) {
        if (!anchors[d].empty()) {
            const pascal::Declaration& decl = model.declarations[d];
            lines.push_back(std::string(decl.name) + "@" + std::to_string(decl.pos.line) + " " +
                            std::string(anchors[d]));
        }
    }
    return lines;
}

constexpr const char* kUnit = R"(unit Shapes;
interface
type
  TColor = (Red, Green);
  TShape = class
    FSides: Integer;
    procedure Add(A: Integer); overload;
    procedure Add(const S: string); overload;
    type TCorner = record X, Y: Integer; end;
  end;
function Area(S: TShape): Integer;
implementation
procedure TShape.Add(A: Integer);
var
  Total: Integer;
  procedure Step;
  var
    Total: Integer;
  begin
  end;
begin
end;
procedure TShape.Add(const S: string);
begin
end;
function Area(S: TShape): Integer;
begin
  Result := 0;
end;
end.)";

TEST(DeclarationAnchors, AreQualifiedAndNumberedWhereANameComesAgain) {
    const pascal::SourceModel model = Parse(kUnit);
    EXPECT_EQ(Listed(model, DeclarationAnchors(model)),
              (std::vector<std::string>{
                  "Shapes@1 d-Shapes",
                  "TColor@4 d-TColor",
                  "Red@4 d-Red",
                  "Green@4 d-Green",
                  "TShape@5 d-TShape",
                  "FSides@6 d-TShape.FSides",
                  "Add@7 d-TShape.Add",
                  "A@7 d-TShape.Add.A",
                  "Add@8 d-TShape.Add~2",
                  "S@8 d-TShape.Add~2.S",
                  "TCorner@9 d-TShape.TCorner",
                  "X@9 d-TShape.TCorner.X",
                  "Y@9 d-TShape.TCorner.Y",
                  "Area@11 d-Area",
                  "S@11 d-Area.S",
                  // The bodies come after the headings: the next numbers of their names.
                  "Add@13 d-TShape.Add~3",
                  "A@13 d-TShape.Add~3.A",
                  "Total@15 d-TShape.Add~3.Total",
                  "Step@16 d-TShape.Add~3.Step",
                  "Total@18 d-TShape.Add~3.Step.Total",
                  "Add@23 d-TShape.Add~4",
                  "S@23 d-TShape.Add~4.S",
                  "Area@26 d-Area~2",
                  "S@26 d-Area~2.S",
              }));
}

TEST(DeclarationAnchors, OfAUnitCutToItsInterfaceAreThoseOfTheWholeUnit) {
    const pascal::SourceModel whole = Parse(kUnit);
    pascal::SourceModel cut = Parse(kUnit);
    std::string names;
    KeepInterfaceOnly(cut, names);
    const Anchors all = DeclarationAnchors(whole);
    const Anchors kept = DeclarationAnchors(cut);
    ASSERT_LT(kept.size(), all.size());
    for (std::size_t d = 0; d < kept.size(); ++d) {
        EXPECT_EQ(kept[d], all[d]) << d;
    }
}

}  // namespace
}  // namespace codeglow::resolve
