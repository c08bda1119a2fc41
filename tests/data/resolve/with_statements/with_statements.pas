program with_statements;
{$mode objfpc}
// Inside `with X do` the members of X come before every other name, the later record of
// `with A, B do` and the inner of nested withs first.
uses with_types;

var
  Width: Integer deprecated 'case710';
  Top: Integer deprecated 'case711';
  Caption: string deprecated 'case712';
  Window: TWindow;
  Place: TPlace;
  Frame: TFrame;

procedure Locals;
var
  Left: Integer deprecated 'case713';
  Show: Integer deprecated 'case714';
begin
  Left := 1;
  with Place do
    Left {not:case713} := Top {not:case711};
  with Window do
  begin
    Show {not:case714};
    Left := Frame.Width;
  end;
  Show := Left;
end;

begin
  Window := TWindow.Create;
  Width := Top;
  with Frame do
    Width {not:case710} := Left;
  with Frame, Place do
    Width := Left {not:case703} + Top;
  with Frame do
    with Place do
      Left := Width + Top {not:case711};
  with Window do
  begin
    Caption {not:case712} := 'window';
    with Frame do
      Left := Width;
    Show;
  end;
  with Window.Clone do
    Frame.Place.Top := Length(Caption);
  with Window.Frame.Place do
    Top := Left;
  // Of "X as T": the members of T.
  with TObject(Window) as TWindow do
    Caption {not:case712} := 'as';
  Caption := Window.Caption;
  Locals;
  Window.Free;
end.
