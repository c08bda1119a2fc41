unit unit_gamma;
{$mode objfpc}
// The interface sees unit_alpha only; the implementation's uses come later and win.

interface

uses unit_alpha;

type
  TItems = array of TItem;

var
  First: TItem deprecated 'case412';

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
end;

end.
