unit unit_gamma;
{$mode objfpc}
// The interface sees unit_alpha only; the implementation's uses come later and win over
// the interface's, but not over what this unit's own interface declares.

interface

uses unit_alpha;

type
  TItems = array of TItem;

var
  First: TItem deprecated 'case412';
  Count: Integer deprecated 'case416';

procedure Fill(var Items: TItems);

implementation

uses unit_beta;

procedure Fill(var Items: TItems);
var
  Name: TItem;
begin
  Name := 'beta';
  SetLength(Items, Length(Name));
  Value := Pick + unit_alpha.Pick {not:case411};
  First := unit_alpha.Value;
  Count := unit_beta.Count {not:case416};
end;

end.
