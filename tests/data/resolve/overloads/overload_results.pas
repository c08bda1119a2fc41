unit overload_results;
{$mode objfpc}
// A call among overloads that tie (Text of an Integer: a LongInt or an Int64) stays
// unresolved, but all of them give a string, so the call is a string where it is an
// argument: of Report's overloads only the one that takes two strings fits (fpcunit's
// ComparisonMsg(AMessage, IntToStr(Expected), IntToStr(Actual))).

interface

function Text(Value: LongInt): string; overload;
function Text(Value: Int64): string; overload;
procedure Report(const Message, Detail: string); overload; deprecated 'case531';
procedure Report(const Message: string; Strict: Boolean); overload; deprecated 'case532';
procedure Check(Count: Integer);

implementation

function Text(Value: LongInt): string;
begin
  Result := 'long';
end;

function Text(Value: Int64): string;
begin
  Result := 'int64';
end;

procedure Report(const Message, Detail: string);
begin
end;

procedure Report(const Message: string; Strict: Boolean);
begin
end;

procedure Check(Count: Integer);
begin
  Report('count', Text(Count));
  Report('count', True);
end;

end.
