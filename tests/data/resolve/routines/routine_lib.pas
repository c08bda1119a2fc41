unit routine_lib;
{$mode objfpc}

interface

var
  Total: Integer deprecated 'case212';

function LibSum(Value: Integer): Integer; deprecated 'case213';

type
  TCount = Integer;
  TTally = TCount;

// Its body writes the parameter's type through another alias: the same heading still.
procedure Tally(Value: TCount); deprecated 'case216';

implementation

function Count: Integer; deprecated 'case214';
begin
  Count {result:case214} := 1;
end;

function LibSum(Value: Integer): Integer;
var
  Total: Integer deprecated 'case215';
begin
  Total := Value + Count;
  LibSum {result:case213} := Total;
  Result {result:case213} := LibSum {result:case213} + routine_lib.Total;
end;

procedure Tally(Value: TTally);
begin
  Total := Total + Value;
end;

// After the body, in the implementation, a call still names the heading.
procedure TallyTwice(Value: TCount);
begin
  Tally(Value);
  Tally(Value);
end;

end.
