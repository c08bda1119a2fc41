unit cond_lib;
{$mode objfpc}
{$I cond_settings.inc}
// The program's own defines do not reach this unit: each unit starts from the command
// line's defines. This one gets WIDE from its include file.

interface

{$ifdef WIDE}
type
  TCell = Int64 deprecated 'case1401';
{$else}
type
  TCell = Integer deprecated 'off1401';
{$endif}

{$ifdef FAST}
function Speed: Integer; deprecated 'off1402';
{$else}
function Speed: Integer; deprecated 'case1402';
{$endif}

{$if defined(WIDE) and not defined(NARROW)}
const
  Width = 64 deprecated 'case1403';
{$elseif defined(WIDE)}
const
  Width = 48 deprecated 'off1403';
{$else}
const
  Width = 32 deprecated 'off1404';
{$endif}

{$ifdef FPC_OBJFPC}
var
  Mode: string deprecated 'case1404';
{$endif}
{$ifdef FPC_DELPHI}
var
  Mode: string deprecated 'off1405';
{$endif}

implementation

function Speed: Integer;
begin
  Result := Width;
end;

end.
