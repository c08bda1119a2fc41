unit forward_types;
{$mode objfpc}
// Forward declarations: a class declared before its body, a pointer to a record declared
// later, routines declared in the interface or with `forward` and defined later.

interface

type
  TTree = class;

  PLeaf = ^TLeaf;
  TLeaf = record
    Weight: Integer deprecated 'case1701';
    Next: PLeaf deprecated 'case1702';
  end deprecated 'case1703';

  TBranch = class
    Tree: TTree deprecated 'case1704';
    Leaves: PLeaf deprecated 'case1705';
    function Weight: Integer; deprecated 'case1706';
  end;

  TTree = class
    Root: TBranch deprecated 'case1707';
    function Weight: Integer; deprecated 'case1708';
  end deprecated 'case1709';

function Heaviest(Tree: TTree): Integer; deprecated 'case1710';

implementation

function Climb(Leaf: PLeaf): Integer; forward; deprecated 'case1711';

function Sum(Leaf: PLeaf): Integer; deprecated 'case1712';
begin
  if Leaf = nil then
    Result := 0
  else
    Result := Leaf^.Weight + Climb(Leaf^.Next);
end;

function Climb(Leaf: PLeaf): Integer;
begin
  Result := Sum(Leaf);
end;

function TBranch.Weight: Integer;
begin
  Result := Climb(Leaves);
end;

function TTree.Weight: Integer;
begin
  Result := Root.Weight + Heaviest(Self);
end;

function Heaviest(Tree: TTree): Integer;
begin
  Result := Tree.Root.Weight;
end;

end.
