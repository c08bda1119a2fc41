unit chain_pointers;
{$mode delphi}
{$pointermath on}
// In the Delphi modes an index of a pointer to an array is an index of the array: the
// pointer is dereferenced first. With pointer arithmetic, an index of a pointer to a
// character is a character.

interface

type
  TCell = record
    Mark: Integer deprecated 'case1614';
  end;
  TCells = array[0..3] of TCell;
  PCells = ^TCells;
  PLetter = ^AnsiChar;

procedure Fill(Cells: PCells);
procedure Show(C: AnsiChar); overload; deprecated 'case1615';
procedure Show(const S: AnsiString); overload; deprecated 'case1616';

implementation

procedure Fill(Cells: PCells);
var
  Text: PLetter;
begin
  Cells[1].Mark := Cells[2].Mark;
  Text := nil;
  Show(Text[0]);
  Show('ab');
end;

procedure Show(C: AnsiChar);
begin
end;

procedure Show(const S: AnsiString);
begin
end;

end.
