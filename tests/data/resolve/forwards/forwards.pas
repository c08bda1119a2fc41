program forwards;
{$mode objfpc}
uses forward_types;

var
  Tree: TTree;
  Leaf: TLeaf;
begin
  Tree := TTree.Create;
  Tree.Root := TBranch.Create;
  Tree.Root.Tree := Tree;
  Leaf.Weight := 1;
  Leaf.Next := nil;
  Tree.Root.Leaves := @Leaf;
  Leaf.Weight := Tree.Weight + Heaviest(Tree.Root.Tree) + Tree.Root.Leaves^.Weight;
  Tree.Root.Free;
  Tree.Free;
end.
