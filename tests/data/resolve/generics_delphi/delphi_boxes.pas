unit delphi_boxes;
{$mode delphi}
// Delphi-mode generics: no `generic`/`specialize`, and types of the same name told apart
// by their number of type parameters.

interface

type
  TBox<T> = class
    Content: T deprecated 'case1001';
    procedure Put(const Value: T); deprecated 'case1002';
    function Take: T; deprecated 'case1003';
  end;

  TPair<T> = record
    Left, Right: T;
    function Same: Boolean; deprecated 'case1004';
  end;

  TPair<TKey, TValue> = record
    Key: TKey deprecated 'case1005';
    Value: TValue deprecated 'case1006';
    function Describe: string; deprecated 'case1007';
  end;

  TIntBox = class(TBox<Integer>)
    Spare: Integer deprecated 'case1008';
    procedure Swap; deprecated 'case1009';
  end;

  TStringBox = TBox<string> deprecated 'case1010';

implementation

procedure TBox<T>.Put(const Value: T);
begin
  Content := Value;
end;

function TBox<T>.Take: T;
begin
  Result := Content;
end;

function TPair<T>.Same: Boolean;
begin
  Result := False;
end;

function TPair<TKey, TValue>.Describe: string;
begin
  Result := 'pair';
end;

procedure TIntBox.Swap;
var
  Keep: Integer;
begin
  Keep := Spare;
  Spare := Take;
  Put(Keep);
  Content := Content + Spare;
end;

end.
