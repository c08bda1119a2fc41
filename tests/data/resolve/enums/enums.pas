program enums;
{$mode objfpc}
// Enumerated values: a unit used later hides the same names of a unit used earlier, a
// scoped enumeration's values are found only through its type name, and each value is
// found through its type name too.
uses enum_consts, enum_types;

var
  Color: TColor;
  Light: TLight;
  Lights: set of TLight;
  Counts: array[TColor] of Integer;
begin
  Color := Red {not:case1101};
  Paint(Red);
  Paint(Amber);
  Paint(TLight.Amber {not:case1103});
  Paint(Green {not:case1102});
  Paint(TColor.Green);
  Show(Stop {not:case1104});
  Show(enum_consts.Stop + enum_consts.Red - enum_consts.Green);
  Show(Wait);
  Light := TLight.Green;
  Lights := [TLight.Red, Light];
  for Color := Low(TColor) to High(TColor) do
    Counts[Color] := Ord(Color);
  case Color of
    Red {not:case1101}, Blue: Paint(Color);
  end;
  if Light in Lights then
    Show(Ord(TSignal.Go));
end.
