unit scope_outer;
{$mode objfpc}

interface

var
  Level: Integer deprecated 'case108';
  Shared: Integer deprecated 'case109';
  OuterOnly: Integer deprecated 'case111';

procedure Bump;

implementation

var
  Hidden: Integer deprecated 'case112';

procedure Bump;
var
  Shared: Integer deprecated 'case113';
begin
  Shared := Level;
  Hidden := Shared;
end;

end.
