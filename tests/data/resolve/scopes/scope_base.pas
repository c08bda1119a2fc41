unit scope_base;
{$mode objfpc}

interface

var
  Shared: Integer deprecated 'case110';
  BaseOnly: Integer deprecated 'case114';

implementation

procedure Touch;
begin
  Shared := BaseOnly;
end;

initialization
  Touch;
end.
