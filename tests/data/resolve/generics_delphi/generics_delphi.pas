program generics_delphi;
{$mode delphi}
uses delphi_boxes;

var
  Box: TBox<Double>;
  Ints: TIntBox;
  Strings: TStringBox;
  One: TPair<Integer>;
  Two: TPair<string, Integer>;
  Text: string;
begin
  Box := TBox<Double>.Create;
  Box.Put(1.5);
  Box.Content := Box.Take * 2;
  Ints := TIntBox.Create;
  Ints.Put(3);
  Ints.Swap;
  Ints.Spare := Ints.Content;
  Strings := TStringBox.Create;
  Strings.Put('text');
  Text := Strings.Take + Strings.Content;
  if One.Same then
    Two.Key := Two.Describe + Text;
  Two.Value := Length(Two.Key);
end.
