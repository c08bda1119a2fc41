unit overload_results;
{$mode objfpc}
// A call among overloads that tie (Text of an Integer: a LongInt or an Int64) stays
// unresolved, but all of them give a string, so the call is a string where it is an
// argument: of Report's overloads only the one that takes two strings fits (fpcunit's
// ComparisonMsg(AMessage, IntToStr(Expected), IntToStr(Actual))). Flip's overloads take
// integers of three sizes: a variable of one of those very types goes to its own
// (fcl-image's Swap).

interface

function Text(Value: LongInt): string; overload;
function Text(Value: Int64): string; overload;
procedure Report(const Message, Detail: string); overload; deprecated 'case531';
procedure Report(const Message: string; Strict: Boolean); overload; deprecated 'case532';
procedure Check(Count: Integer);
function Flip(Value: QWord): QWord; overload; deprecated 'case533';
function Flip(Value: LongWord): LongWord; overload; deprecated 'case534';
function Flip(Value: Word): Word; overload; deprecated 'case535';
procedure Flips;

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

function Flip(Value: QWord): QWord;
begin
  Result := Value;
end;

function Flip(Value: LongWord): LongWord;
begin
  Result := Value;
end;

function Flip(Value: Word): Word;
begin
  Result := Value;
end;

procedure Flips;
var
  Q: QWord;
  L: LongWord;
  W: Word;
begin
  Q := 1;
  L := 2;
  W := 3;
  Q := Flip(Q);
  L := Flip(L);
  W := Flip(W);
end;

procedure Check(Count: Integer);
begin
  Report('count', Text(Count));
  Report('count', True);
end;

end.
