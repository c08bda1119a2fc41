unit inc_helper;
{$mode objfpc}

interface

function Nudge(Value: Double): Double; deprecated 'case1511';

implementation

function Nudge(Value: Double): Double;
begin
  Result := Value + 1;
end;

end.
