unit unit_beta deprecated 'case408';
{$mode objfpc}

interface

type
  TItem = string deprecated 'case409';

var
  Value: Integer deprecated 'case410';
  Count: Integer deprecated 'case415';

function Pick: Integer; deprecated 'case411';

implementation

function Pick: Integer;
begin
  Result := Value;
end;

end.
