program conditionals;
{$mode objfpc}
{$define FAST}
// The conditionals decide which of two declarations exists: uses link to the one that is
// compiled.
uses cond_lib;

{$ifdef FAST}
procedure Run(Cell: TCell); deprecated 'case1405';
{$else}
procedure Run(Cell: Integer); deprecated 'off1406';
{$endif}
begin
end;

{$ifndef FAST}
const
  Level = 1 deprecated 'off1407';
{$else}
const
  Level = 2 deprecated 'case1406';
{$endif}

{$undef FAST}
{$ifdef FAST}
var
  Total: Integer deprecated 'off1408';
{$else}
var
  Total: Integer deprecated 'case1407';
{$endif}

{$if FPC_FULLVERSION >= 30000}
function Version: Integer; deprecated 'case1408';
begin
  Result := 3;
end;
{$else}
function Version: Integer; deprecated 'off1409';
begin
  Result := 2;
end;
{$endif}

{$if defined(CPUX86_64) or defined(CPUAARCH64)}
type
  TAddress = QWord deprecated 'case1409';
{$else}
type
  TAddress = LongWord deprecated 'off1410';
{$endif}

// The size of the compiler's own types is the target's; the branch left out comes first.
{$if sizeof(extended) = 10}
  {$define WideReal}
{$endif}
const
{$ifndef WideReal}
  RealBytes = 8 deprecated 'off1411';
{$endif}
{$ifdef WideReal}
  RealBytes = 10 deprecated 'case1410';
{$endif}

// A condition on the program's own type is not evaluated: either branch may be compiled,
// and the name declared in both stays plain.
{$if sizeof(TAddress) = 8}
  {$define WideAddress}
{$endif}
const
{$ifndef WideAddress}
  AddressBytes = 4 deprecated 'off1412';
{$endif}
{$ifdef WideAddress}
  AddressBytes = 8 deprecated 'case1411';
{$endif}

var
  Cell: TCell {not:off1401};
  Address: TAddress {not:off1410};
begin
  Cell := Speed {not:off1402} + Width {not:off1403} {not:off1404};
  Run {not:off1406}(Cell);
  Total {not:off1408} := Level {not:off1407} + Version {not:off1409};
  Address := Length(Mode {not:off1405});
  Total := Total + Address + RealBytes {not:off1411} + AddressBytes {not:off1412};
end.
