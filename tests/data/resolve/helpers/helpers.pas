program helpers;
{$mode objfpc}
{$modeswitch typehelpers}
// Class, record and type helpers: their methods are found on the helped type.
uses helper_base, helper_types, helper_more;

var
  Counter: TCounter;
  Pair: TPair;
  Number: Integer;
begin
  Counter := TCounter.Create;
  Counter.Bump;
  Counter.Reset;
  Number := TCounter(Counter).Count;
  Number := Counter.Twice {not:case803} + Counter.Half + Counter.Count;
  Pair.A := 1;
  Pair.B := Pair.Sum;
  Pair.Swap;
  Number := Number.Tripled + Pair.A.Tripled;
  with Pair do
    A := Sum + B;
  Counter.Free;
end.
