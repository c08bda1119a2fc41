program units;
{$mode objfpc}
// Unit-qualified names, the last unit of `uses` winning, a used unit's declarations hiding
// System's, and a dotted unit name.
uses unit_alpha, unit_beta, unit_gamma, unit_space.tools;

var
  Items: TItems;
  Text: TItem;
  Number: unit_alpha.TItem;
  C: Char;
begin
  Text := 'text';
  Number := Limit + Tool + unit_space.tools.Tool;
  Value {not:case404} := Pick {not:case405} + unit_alpha.Value + unit_beta.Pick;
  C := UpCase('x');
  C := System.UpCase {unlinked}('y');
  Number := Random(3) + System.Random {unlinked}(4) + First;
  Fill(Items);
  unit_alpha.Value := Length(Text) + Ord(C);
end.
