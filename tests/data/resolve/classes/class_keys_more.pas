unit class_keys_more;
{$mode objfpc}
// The override here is protected: class_keys, which declares the class it overrides,
// does not see it (only its own TRepoSection.GetKey); this unit does.

interface

uses class_keys;

type
  TSourceSection = class(TRepoSection)
  protected
    class function GetKey: string; override; deprecated 'case320';
  end;

function SourceKey: string;

implementation

class function TSourceSection.GetKey: string;
begin
  Result := 'source';
end;

function SourceKey: string;
begin
  Result := TSourceSection.GetKey;
end;

end.
