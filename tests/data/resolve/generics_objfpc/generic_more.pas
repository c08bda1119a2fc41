unit generic_more;
{$mode objfpc}
// A second TList: where this unit is used after generic_lists, its TList wins.

interface

type
  generic TList<T> = class
    Items: array of T deprecated 'case911';
    procedure Add(const Item: T); deprecated 'case912';
  end;

implementation

procedure TList.Add(const Item: T);
begin
  SetLength(Items, Length(Items) + 1);
  Items[High(Items)] := Item;
end;

end.
