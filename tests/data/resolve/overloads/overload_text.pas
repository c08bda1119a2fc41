unit overload_text;
{$mode objfpc}
// Put is overloaded across units: both units' Put are candidates. Solo is not, so this
// unit's Solo hides the other's wherever it is used later.

interface

procedure Put(const Text: string); overload; deprecated 'case514';
procedure Solo(const Text: string); deprecated 'case515';
function Conv(const Text: string): string; overload; deprecated 'case516';

implementation

procedure Put(const Text: string);
begin
end;

procedure Solo(const Text: string);
begin
end;

function Conv(const Text: string): string;
begin
  Result := Text;
end;

end.
