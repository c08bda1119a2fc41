unit generic_lists;
{$mode objfpc}
// A generic's own type name cannot carry the marker (fpc reports it where the generic is
// declared, once per specialization), so the cases are its members and the aliases.

interface

type
  T = Integer deprecated 'case901';

  TNamed = class
    Name: string deprecated 'case902';
    function Describe: string; deprecated 'case903';
  end;

  generic TList<T> = class
  private
    FItems: array of T;
    function GetCount: Integer; deprecated 'case904';
  public
    Last: T deprecated 'case905';
    procedure Add(const Item: T); deprecated 'case906';
    function First: T; deprecated 'case907';
    property Count: Integer read GetCount; deprecated 'case908';
  end;

  generic TNamedList<T: TNamed> = class(specialize TList<T>)
    function Names: string; deprecated 'case909';
  end;

  TIntegers = specialize TList<Integer> deprecated 'case910';

implementation

function TNamed.Describe: string;
begin
  Result := Name;
end;

function TList.GetCount: Integer;
begin
  Result := Length(FItems);
end;

procedure TList.Add(const Item: T {not:case901});
begin
  SetLength(FItems, Count + 1);
  FItems[Count - 1] := Item;
  Last := Item;
end;

function TList.First: T {not:case901};
begin
  Result := FItems[0];
end;

function TNamedList.Names: string;
begin
  Result := First.Name + Last.Describe;
end;

end.
