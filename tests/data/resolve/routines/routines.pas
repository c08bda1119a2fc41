program routines;
{$mode objfpc}
// Nested routines and their locals, Result and a function's own name as its result, a
// nested routine over a global one of the same name, forward declarations.
uses routine_lib, routine_sizes;

var
  Result: Integer deprecated 'case201';
  Depth: Integer deprecated 'case202';

procedure Helper; deprecated 'case203';
begin
  Depth := 0;
end;

function Sum(A, B: Integer): Integer; deprecated 'case204';
begin
  Result {result:case204} := A + B;
  Sum {result:case204} := Sum {result:case204} + Result {result:case204};
  if A > 0 then
    Result {result:case204} := Sum(A - 1, B);
end;

function Outer(Start: Integer): Integer; deprecated 'case205';
var
  Depth: Integer deprecated 'case206';

  procedure Helper; deprecated 'case207';
  begin
    Depth := Depth + Start;
  end;

  function Twice: Integer; deprecated 'case208';
  var
    Start: Integer deprecated 'case209';

    procedure Innermost;
    begin
      Start := Depth;
      Helper;
    end;

  begin
    Start := 2;
    Innermost;
    Twice {result:case208} := Start * 2;
    Outer {result:case205} := Twice {result:case208};
  end;

begin
  Depth := Start;
  Helper;
  Result {result:case205} := Twice + Outer(0);
end;

procedure Later(Count: Integer); forward; deprecated 'case210';

procedure Sooner(Count: Integer); deprecated 'case211';
begin
  if Count > 0 then
    Later(Count - 1);
end;

procedure Later(Count: Integer);
begin
  Sooner(Count);
end;

begin
  Result := Sum(1, 2) + Outer(3) + Depth;
  Helper;
  Later(2);
  Total := LibSum(Result);
  Tally(Total);
  Measure(Total);
end.
