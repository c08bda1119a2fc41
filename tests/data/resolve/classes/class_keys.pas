unit class_keys;
{$mode objfpc}
// A protected member is seen in its own unit, and through a class of the unit that uses
// it; elsewhere the search goes on to the ancestors, as if it were not there.

interface

type
  TSection = class
  protected
    class function GetKey: string; virtual;
  end;

  TRepoSection = class(TSection)
  protected
    class function GetKey: string; override; deprecated 'case319';
  end;

function KeyOf(Index: Integer): string;

implementation

uses class_keys_more;

class function TSection.GetKey: string;
begin
  Result := 'section';
end;

class function TRepoSection.GetKey: string;
begin
  Result := 'repo';
end;

function KeyOf(Index: Integer): string;
begin
  if Index = 0 then
    Result := TRepoSection.GetKey
  else
    Result := TSourceSection.GetKey;
end;

end.
