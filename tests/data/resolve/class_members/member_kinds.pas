unit member_kinds;
{$mode objfpc}
// Nested types, class constants and variables, class and static methods, and properties
// with their getters and setters.

interface

type
  TStack = class
  public
    const
      Capacity = 8 deprecated 'case1201';
    type
      TSlot = record
        Value: Integer deprecated 'case1202';
      end deprecated 'case1203';
      TCursor = class
        Position: Integer deprecated 'case1204';
        function Valid: Boolean; deprecated 'case1205';
      end deprecated 'case1206';
    class var
      Made: Integer deprecated 'case1207';
  private
    FSlots: array[0..Capacity - 1] of TSlot;
    FTop: Integer;
    function GetTop: Integer; deprecated 'case1208';
    procedure SetTop(Value: Integer); deprecated 'case1209';
    function GetSlot(Index: Integer): TSlot; deprecated 'case1210';
    class function GetMade: Integer; static; deprecated 'case1211';
  public
    constructor Create; deprecated 'case1212';
    class function Make: TStack; deprecated 'case1213';
    class function Twice(Value: Integer): Integer; static; deprecated 'case1214';
    procedure Push(Value: Integer); deprecated 'case1215';
    property Top: Integer read GetTop write SetTop; deprecated 'case1216';
    property Slots[Index: Integer]: TSlot read GetSlot; deprecated 'case1217';
    class property MadeCount: Integer read GetMade; deprecated 'case1218';
  end;

implementation

function TStack.TCursor.Valid: Boolean;
begin
  Result := (Position >= 0) and (Position < Capacity);
end;

constructor TStack.Create;
begin
  Inc(Made);
end;

function TStack.GetTop: Integer;
begin
  Result := FTop;
end;

procedure TStack.SetTop(Value: Integer);
begin
  FTop := Value;
end;

function TStack.GetSlot(Index: Integer): TSlot;
begin
  Result := FSlots[Index];
end;

class function TStack.GetMade: Integer;
begin
  Result := Made;
end;

class function TStack.Make: TStack;
begin
  Result := Create;
  Result.Top := Twice(MadeCount);
end;

class function TStack.Twice(Value: Integer): Integer;
begin
  Result := Value * 2;
end;

procedure TStack.Push(Value: Integer);
var
  Slot: TSlot;
  Cursor: TCursor;
begin
  Slot.Value := Value;
  FSlots[Top] := Slot;
  Top := Top + 1;
  Cursor := TCursor.Create;
  if Cursor.Valid then
    Cursor.Position := Slots[0].Value;
  Cursor.Free;
end;

end.
