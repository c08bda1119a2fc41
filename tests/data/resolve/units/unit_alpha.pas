unit unit_alpha deprecated 'case401';
{$mode objfpc}

interface

type
  TItem = Integer deprecated 'case402';

const
  Limit = 10 deprecated 'case403';

var
  Value: TItem deprecated 'case404';

function Pick: Integer; deprecated 'case405';
// Declared here, so it hides System's UpCase wherever this unit is used.
function UpCase(C: Char): Char; deprecated 'case406';
function Random(Range: Integer): Integer; deprecated 'case407';

implementation

function Pick: Integer;
begin
  Result := Limit;
end;

function UpCase(C: Char): Char;
begin
  Result := System.UpCase {unlinked}(C);
end;

function Random(Range: Integer): Integer;
begin
  Result := Range;
end;

procedure Check;
begin
  Value := Random(Pick) + Ord(UpCase('a'));
end;

initialization
  Check;
end.
