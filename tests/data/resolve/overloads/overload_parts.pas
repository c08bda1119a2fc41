unit overload_parts;
{$mode objfpc}
// Routines of one name in a unit's interface and implementation are one set of overloads,
// with or without "overload": a body or an implementation-only routine found first does
// not hide the interface's others.

interface

type
  TFlag = LongInt;

function Clear(Area: Integer; Flag: TFlag): Integer; cdecl; external 'c' name 'clear';
  deprecated 'case520';
function Clear(Area: Integer; Flag: Boolean): Integer; deprecated 'case521';
procedure Note(Value: Integer); deprecated 'case522';
// C's varargs take more arguments than they name; an array of const takes only [...].
function Print(Text: PChar; Args: array of const): Integer; cdecl; external 'c' name 'print';
  deprecated 'case524';
function Print(Text: PChar): Integer; cdecl; varargs; external 'c' name 'print';
  deprecated 'case525';

implementation

function Clear(Area: Integer; Flag: Boolean): Integer;
begin
  Result := Clear(Area, Ord(Flag));
end;

procedure Note(const Text: string); deprecated 'case523';
begin
  Note(5);
  Note(Text);
end;

procedure Note(Value: Integer);
begin
  Note('x');
  Clear(Value, True);
  Clear(Value, 2);
  Print('a', [Value]);
  Print('a', Value);
  Print('a', Value, 2);
  Print('a');
end;

end.
