unit routine_sizes;
{$mode objfpc}
// A heading written with another unit's alias and a body written with the type it stands
// for are one routine: after the body, a call still names the heading.

interface

uses routine_lib;

procedure Measure(Value: TCount); deprecated 'case217';

implementation

procedure Measure(Value: Integer);
begin
end;

procedure MeasureTwice(Value: Integer);
begin
  Measure(Value);
  Measure(Value + 1);
end;

end.
