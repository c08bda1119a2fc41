program LineEnds;
begin
  WriteLn(1);end.

{ mixed ends above }after the end: not converted
