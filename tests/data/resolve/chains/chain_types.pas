unit chain_types;
{$mode objfpc}

interface

type
  PPoint = ^TPoint;
  TPoint = record
    X: Integer deprecated 'case601';
    Y: Integer deprecated 'case602';
  end;

  TPoints = array[0..1] of TPoint;
  PPoints = ^TPoints;

  TSize = record
    X: Integer deprecated 'case603';
    Corner: TPoint deprecated 'case604';
  end;

  TNode = class
  private
    FNext: TNode;
    FItems: array of TPoint;
    function GetItem(Index: Integer): TPoint;
  public
    Value: Integer deprecated 'case605';
    Size: TSize deprecated 'case606';
    Origin: PPoint deprecated 'case607';
    function Next: TNode; deprecated 'case608';
    function Bounds: TSize; deprecated 'case609';
    property Link: TNode read FNext write FNext; deprecated 'case610';
    property Items[Index: Integer]: TPoint read GetItem; default; deprecated 'case611';
  end;

var
  Value: Integer deprecated 'case612';

function MakePoint(X, Y: Integer): TPoint; deprecated 'case613';

implementation

function MakePoint(X, Y: Integer): TPoint;
begin
  Result.X := X {not:case601} {not:case603};
  Result.Y := Y {not:case602};
end;

function TNode.GetItem(Index: Integer): TPoint;
begin
  Result := FItems[Index];
end;

function TNode.Next: TNode;
begin
  Result := FNext;
end;

function TNode.Bounds: TSize;
begin
  Result := Size;
end;

end.
