unit member_redeclared;
{$mode objfpc}
// A property that only changes an inherited one ("property Items; default;", fpjson's
// TJSONArray) has the inherited property's type: what its index gives has members.

interface

type
  TEntry = class
    Size: Integer deprecated 'case1219';
  end;

  TEntries = class
  private
    FFirst: TEntry;
    function GetItem(Index: Integer): TEntry;
  public
    property Items[Index: Integer]: TEntry read GetItem;
  end;

  TEntryList = class(TEntries)
  public
    property Items; default;
    function FirstSize: Integer;
    function SizeAt(Index: Integer): Integer;
  end;

implementation

function TEntries.GetItem(Index: Integer): TEntry;
begin
  Result := FFirst;
end;

function TEntryList.FirstSize: Integer;
begin
  Result := Items[0].Size;
end;

function TEntryList.SizeAt(Index: Integer): Integer;
begin
  Result := Self[Index].Size;
end;

end.
