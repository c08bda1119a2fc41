program chains;
{$mode objfpc}
// Dotted chains: each name after a dot is looked up in the type of what is before it:
// fields, properties, function results, pointers, array elements and typecasts, a
// typecast, an "as" or a designator in parentheses too, and an index of a pointer.
uses chain_types, chain_pointers;

var
  Node: TNode;
  Point: TPoint;
  Spot: PPoint;
  Rows: PPoints;
  Sizes: array[1..2] of TSize;
  Any: TObject;
begin
  Node := TNode.Create;
  Node.Value {not:case612} := Value {not:case605};
  Node.Size.X {not:case601} := Node.Size.Corner.X + Node.Size.Corner.Y;
  Node.Next.Next.Value := Node.Link.Link.Value;
  Point := Node.Bounds.Corner;
  Spot := @Point;
  Spot^.X := Spot^.Y;
  // Out of the Delphi modes an index of a pointer is pointer arithmetic: what it points to.
  Spot[0].X := Spot[0].Y;
  Rows := nil;
  Rows[0][1].X := Rows^[0].Y;
  Node.Origin^.Y := Node.Bounds.X;
  Sizes[1].Corner.X := Sizes[2].X;
  Point.X := Node.Items[0].Y + Node[1].X;
  Any := Node;
  TNode(Any).Link := (Any as TNode).Next;
  (TNode(Any)).Link := (Node.Link).Next;
  (Node.Origin)^.X := (Sizes[1]).Corner.Y;
  with Node.Size do
    Corner.Y := X;
  with Any as TNode do
    Value {not:case612} := (Any as TNode)[0].X;
  Point.Y := MakePoint(1, 2).X + MakePoint(3, 4).Y;
  Node.Free;
end.
