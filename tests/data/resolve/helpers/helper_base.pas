unit helper_base;
{$mode objfpc}
// The helped types, where no helper is in scope yet.

interface

type
  TCounter = class
    Count: Integer deprecated 'case801';
    procedure Reset; deprecated 'case802';
    function Twice: Integer; deprecated 'case803';
  end;

  TPair = record
    A: Integer deprecated 'case804';
    B: Integer deprecated 'case805';
  end;

implementation

procedure TCounter.Reset;
begin
  Count := Twice;
end;

function TCounter.Twice: Integer;
begin
  Result := Count * 2;
end;

end.
