program includes;
{$mode objfpc}
// Declarations that come from include files, one of them included by another.
uses inc_unit;

var
  Gauge: TGauge;

procedure Measure(Gauge: TGauge);
{$I inc_locals.inc}
begin
  Steps := 3;
  Reading := Gauge.Reading {not:case1510} * Steps;
  with Gauge do
    Reading {not:case1510} := Scaled;
end;

begin
  Gauge := MakeGauge;
  Gauge.Reading := Gauge.Scaled + Scale;
  Gauge.Calibrate;
  Measure(Gauge);
  if Default = Gauge then
    Gauge.Free;
end.
