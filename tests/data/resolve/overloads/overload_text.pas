unit overload_text;
{$mode objfpc}
// Put is overloaded across units: both units' Put are candidates. Solo is not, so this
// unit's Solo hides the other's wherever it is used later. Store differs only in the kind
// of string it takes, which the compiler ranks by code page; Exists too, but an argument of
// the very type one of them takes goes to that one (fcl-registry's ValueExists), and so
// does Fetch's where its other arguments' types are not known but all of them take one
// type there (fcl-registry's GetData with SizeOf(Integer)). A "string" of a unit with
// {$H+} is an AnsiString (Say).

interface

procedure Put(const Text: string); overload; deprecated 'case514';
procedure Solo(const Text: string); deprecated 'case515';
function Conv(const Text: string): string; overload; deprecated 'case516';

type
  TUtf8Text = type AnsiString(CP_UTF8);

procedure Store(const Text: TUtf8Text); overload; deprecated 'case517_a';
procedure Store(const Text: UnicodeString); overload; deprecated 'case517_b';

function Exists(const Name: UnicodeString): Boolean; overload; deprecated 'case529';
function Exists(const Name: string): Boolean; overload; deprecated 'case530';
procedure Look;

type
  TKind = (kNone, kNumber);

function Fetch(const Name: UnicodeString; Buffer: Pointer; Size: Integer;
  out Kind: TKind): Integer; overload; deprecated 'case536';
function Fetch(const Name: string; Buffer: Pointer; Size: Integer;
  out Kind: TKind): Integer; overload; deprecated 'case537';
function ReadNumber(const Name: UnicodeString): Integer;

procedure Say(const Text: AnsiString); overload; deprecated 'case538';
procedure Say(const Text: UnicodeString); overload; deprecated 'case539';
procedure Announce;

implementation

uses overload_strings;

procedure Say(const Text: AnsiString);
begin
end;

procedure Say(const Text: UnicodeString);
begin
end;

procedure Announce;
begin
  Say(Caption);
  Say(Title);
  Say(UnicodeString(Caption));
end;

function Fetch(const Name: UnicodeString; Buffer: Pointer; Size: Integer;
  out Kind: TKind): Integer;
begin
  Kind := kNone;
  Result := Size;
end;

function Fetch(const Name: string; Buffer: Pointer; Size: Integer;
  out Kind: TKind): Integer;
begin
  Result := Fetch(UnicodeString(Name), Buffer, Size, Kind);
end;

function ReadNumber(const Name: UnicodeString): Integer;
var
  Kind: TKind;
  Text: string;
begin
  Text := 'text';
  Fetch(Name, @Result, SizeOf(Integer), Kind);
  Fetch(Text, @Result, SizeOf(Integer), Kind);
end;

function Exists(const Name: UnicodeString): Boolean;
begin
  Result := Name <> '';
end;

function Exists(const Name: string): Boolean;
begin
  Result := Exists(UnicodeString(Name));
end;

procedure Look;
var
  Key: string;
  Wide: UnicodeString;
begin
  Key := 'key';
  Wide := 'wide';
  if Exists(Key) and Exists(Wide) then
    Key := '';
end;

procedure Put(const Text: string);
begin
end;

procedure Solo(const Text: string);
begin
end;

procedure Store(const Text: TUtf8Text);
begin
end;

procedure Store(const Text: UnicodeString);
begin
end;

function Conv(const Text: string): string;
begin
  Result := Text;
end;

end.
