unit helper_types;
{$mode objfpc}
{$modeswitch typehelpers}
{$modeswitch advancedrecords}

interface

uses helper_base;

type
  // A helper's method hides the helped class's method of the same name.
  TCounterHelper = class helper for TCounter
    function Twice: Integer; deprecated 'case806';
    procedure Bump; deprecated 'case807';
  end;

  TPairHelper = record helper for TPair
    function Sum: Integer; deprecated 'case808';
    procedure Swap; deprecated 'case809';
  end;

  TIntegerHelper = type helper for Integer
    function Doubled: Integer; deprecated 'case810';
  end;

implementation

function TCounterHelper.Twice: Integer;
begin
  Result := Count + Count;
end;

procedure TCounterHelper.Bump;
begin
  Count := Twice {not:case803};
  Reset;
end;

function TPairHelper.Sum: Integer;
begin
  Result := A + B;
end;

procedure TPairHelper.Swap;
var
  Keep: Integer;
begin
  Keep := A;
  A := B;
  B := Keep + Sum;
end;

function TIntegerHelper.Doubled: Integer;
begin
  Result := Self * 2;
end;

procedure Check;
var
  Number: Integer;
begin
  Number := 2;
  Number := Number.Doubled;
end;

initialization
  Check;

end.
