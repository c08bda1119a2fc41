unit overload_strings;
{$mode objfpc}
{$H+}
// "string" here is AnsiString: {$H+} says so. A string literal goes to an AnsiString as it
// is, and needs a conversion to a UnicodeString (fcl-js' TJSWriter.Write).

interface

type
  TAnsiText = AnsiString;

var
  Caption: string;

function Title: string;
procedure Print(const Text: TAnsiText); overload; deprecated 'case548';
procedure Print(const Text: UnicodeString); overload; deprecated 'case549';
// A character goes to a ShortString first, then to an AnsiString, a UnicodeString, a
// WideString.
procedure Mark(const Text: ShortString); overload; deprecated 'case550';
procedure Mark(const Text: AnsiString); overload; deprecated 'case551';

implementation

function Title: string;
begin
  Result := Caption;
end;

procedure Print(const Text: TAnsiText);
begin
end;

procedure Print(const Text: UnicodeString);
begin
end;

procedure Mark(const Text: ShortString);
begin
end;

procedure Mark(const Text: AnsiString);
begin
end;

initialization
  Print('hello');
  Print(UnicodeString('wide'));
  Print('x');
  Mark('y');
  Mark('yz');
end.
