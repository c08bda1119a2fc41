unit helper_more;
{$mode objfpc}
{$modeswitch typehelpers}
// Only one helper per type is in force: the last one in scope, here this unit's when it is
// used after helper_types. It inherits from the first, so those methods stay.

interface

uses helper_base, helper_types;

type
  TCounterMore = class helper(TCounterHelper) for TCounter
    procedure Bump; deprecated 'case811';
    function Half: Integer; deprecated 'case812';
  end;

  TIntegerMore = type helper for Integer
    function Tripled: Integer; deprecated 'case813';
  end;

implementation

procedure TCounterMore.Bump;
begin
  inherited Bump;
  Count := Half;
end;

function TCounterMore.Half: Integer;
begin
  Result := Count div 2;
end;

function TIntegerMore.Tripled: Integer;
begin
  Result := Self * 3;
end;

end.
