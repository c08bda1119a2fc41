program generics_objfpc;
{$mode objfpc}
// Generic types in objfpc mode: `generic` declares, `specialize` instantiates.
uses generic_lists, generic_alias, generic_more;

type
  TNewList = specialize TList<string>;
  TNames = specialize TNamedList<TNamed>;

var
  Numbers: TIntegers;
  Old: TOldList;
  New: TNewList;
  Names: TNames;
  Number: T;
begin
  Numbers := TIntegers.Create;
  Numbers.Add(1);
  Number := Numbers.First + Numbers.Count + Numbers.Last;
  Old := TOldList.Create;
  Old.Add('old');
  New := TNewList.Create;
  New.Add {not:case906}('new');
  Names := TNames.Create;
  Names.Add(TNamed.Create);
  Writeln {unlinked}(Names.Names, Names.First.Describe, Length(New.Items), Number, Old.Count);
end.
