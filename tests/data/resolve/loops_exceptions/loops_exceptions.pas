program loops_exceptions;
{$mode objfpc}
// `for ... in` over fields and function results, and `on E: X do`, whose E is declared by
// the handler and hides any other E inside it.
uses SysUtils, loop_types;

var
  Basket: TBasket;
  Digit: TDigit;
  Letter: Char;
  Count: Integer;

procedure Parse(const Text: string);
var
  Line: Integer deprecated 'case1309';
begin
  Line := Length(Text);
  if Line > 3 then
    raise EParse.CreateAt(Line);
end;

begin
  Basket := TBasket.Create;
  Count := 0;
  for Fruit in Basket.Fruits do
    Inc {unlinked}(Count, Length {unlinked}(Fruit));
  for Fruit in Basket.Names do
    Inc(Count);
  for Digit in Basket.Digits do
    Inc(Count, Ord(Digit));
  for Letter in Fruit do
    Inc(Count, Ord(Letter));
  try
    Parse('text');
  except
    on E {not:case1307}: EParse do
      Count := E {not:case1307}.Line + Length(E.Message {unlinked});
    on E: Exception do
      Count := Length(E {not:case1307}.Message);
  end;
  E := nil;
  Basket.Free;
end.
