unit overload_strings;
{$mode objfpc}
{$H+}
// "string" here is AnsiString: {$H+} says so.

interface

var
  Caption: string;

function Title: string;

implementation

function Title: string;
begin
  Result := Caption;
end;

end.
