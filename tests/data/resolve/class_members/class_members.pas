program class_members;
{$mode objfpc}
uses member_kinds, member_redeclared;

var
  Stack: TStack;
  Slot: TStack.TSlot;
  Cursor: TStack.TCursor;
  Count: Integer;
begin
  Stack := TStack.Make;
  Stack.Push(TStack.Capacity);
  Stack.Top := Stack.Top + TStack.Twice(1);
  Slot := Stack.Slots[0];
  Count := Slot.Value + TStack.Made + TStack.MadeCount + Stack.MadeCount;
  Cursor := TStack.TCursor.Create;
  Cursor.Position := Count;
  Stack.Free;
  Stack := TStack.Create;
  Stack.Free;
end.
