program overloads;
{$mode objfpc}
// Overloads chosen by argument count and type, across units and across a class and its
// ancestor.
uses overload_numbers, overload_text, overload_nodes, overload_parts, overload_callbacks, overload_results;

var
  Bag: TBag;
  Big: TBigBag;
  Text: string;
  Root: TRootNode;
  Index: Integer;
begin
  Put(1);
  Put(1, 2);
  Put('text');
  Solo('text');
  overload_numbers.Solo(3);
  Text := Conv(1.5) + Conv(7, 3) + Conv('text');
  Store(Text);
  Store(UnicodeString(Text));
  if Exists(Text) then
    Look;
  Bag := TBag.Create;
  Bag.Add(1);
  Bag.Add('xy');
  Bag.Add(1, 2);
  Bag.Take(4);
  Bag.Mix(Bag);
  Bag.Mix(TObject(Bag));
  Big := TBigBag.Create;
  Big.Add(2.5);
  Big.Add(2);
  Big.Add('xy');
  Big.Take('c');
  Big.Mix(Big);
  Big.Free;
  Bag.Free;
  Root := TRootNode.Create;
  if Root.Find('key', Index) then
    Root.Find('key', False, True);
  TNode(Root).Find('key', False, True);
  Root.Walk(2);
  Root.Walk('two');
  TNode(Root).Walk(1);
  Root.Free;
end.
