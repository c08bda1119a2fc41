unit generic_alias;
{$mode objfpc}
// Sees generic_lists' TList only.

interface

uses generic_lists;

type
  TOldList = specialize TList<string> deprecated 'case913';

implementation

end.
