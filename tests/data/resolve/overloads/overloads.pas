program overloads;
{$mode objfpc}
// Overloads chosen by argument count and type, across units and across a class and its
// ancestor.
uses overload_numbers, overload_text;

var
  Bag: TBag;
  Big: TBigBag;
  Text: string;
begin
  Put(1);
  Put(1, 2);
  Put('text');
  Solo('text');
  overload_numbers.Solo(3);
  Text := Conv(1.5) + Conv(7, 3) + Conv('text');
  Store(Text);
  Store(UnicodeString(Text));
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
end.
