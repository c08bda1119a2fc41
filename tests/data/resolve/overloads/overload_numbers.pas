unit overload_numbers;
{$mode objfpc}

interface

procedure Put(Value: Integer); overload; deprecated 'case501';
procedure Put(A, B: Integer); overload; deprecated 'case502';
procedure Solo(Value: Integer); deprecated 'case503';
function Conv(Value: Double): string; overload; deprecated 'case504';
function Conv(Value: Int64; Digits: Integer): string; overload; deprecated 'case505';

type
  TBag = class
    procedure Add(Value: Integer); overload; deprecated 'case506';
    procedure Add(const Text: string); overload; deprecated 'case507';
    procedure Add(A, B: Integer); overload; deprecated 'case508';
    procedure Take(Value: Integer); deprecated 'case509';
    procedure Mix(Other: TObject); overload; deprecated 'case510';
    procedure Mix(Other: TBag); overload; deprecated 'case511';
  end;

  TByteList = array of Byte;

  TBigBag = class(TBag)
    // With `overload` the ancestor's Add stay visible; Take hides the ancestor's.
    procedure Add(Value: Double); overload; deprecated 'case512';
    procedure Take(Letter: Char); deprecated 'case513';
  end;

// Of Emit, the one that takes the argument's very type: the others need a conversion, to
// another size of integer or to a real (dbus' AppendArgument).
procedure Emit(const Value: Byte); overload; deprecated 'case540';
procedure Emit(const Value: SmallInt); overload; deprecated 'case541';
procedure Emit(const Value: Double); overload; deprecated 'case542';
procedure Relay(const Small: SmallInt; const Tiny: Byte; const Real: Double);

// A var parameter takes a variable of its very type: a Byte goes to no Variant or class.
procedure Grab(var Value: Byte); overload; deprecated 'case543';
procedure Grab(var Value: Variant); overload; deprecated 'case544';
procedure Grab(var Value: TBag); overload; deprecated 'case545';
procedure Grab(var Value: Word); overload; deprecated 'case546';
procedure Grab(var Value: TByteList); overload; deprecated 'case547';
procedure Collect(var Tiny: Byte);

implementation

procedure Grab(var Value: Byte);
begin
  Value := 0;
end;

procedure Grab(var Value: Variant);
begin
  Value := 0;
end;

procedure Grab(var Value: TBag);
begin
  Value := nil;
end;

procedure Grab(var Value: Word);
begin
  Value := 0;
end;

procedure Grab(var Value: TByteList);
begin
  Value := nil;
end;

procedure Collect(var Tiny: Byte);
var
  Any: Variant;
  Bag: TBag;
  Wide: Word;
  List: TByteList;
begin
  Grab(Tiny);
  Grab(Any);
  Grab(Bag);
  Grab(Wide);
  Grab(List);
end;

procedure Emit(const Value: Byte);
begin
end;

procedure Emit(const Value: SmallInt);
begin
end;

procedure Emit(const Value: Double);
begin
end;

procedure Relay(const Small: SmallInt; const Tiny: Byte; const Real: Double);
begin
  Emit(Small);
  Emit(Tiny);
  Emit(Real);
end;

procedure Put(Value: Integer);
begin
  Put(Value, 0);
end;

procedure Put(A, B: Integer);
begin
end;

procedure Solo(Value: Integer);
begin
end;

function Conv(Value: Double): string;
begin
  Result := Conv(Round(Value), 2);
end;

function Conv(Value: Int64; Digits: Integer): string;
begin
  Str {unlinked}(Value: Digits, Result);
end;

procedure TBag.Add(Value: Integer);
begin
  Add(Value, 1);
end;

procedure TBag.Add(const Text: string);
begin
  Add(Length(Text));
end;

procedure TBag.Add(A, B: Integer);
begin
end;

procedure TBag.Take(Value: Integer);
begin
end;

procedure TBag.Mix(Other: TObject);
begin
end;

procedure TBag.Mix(Other: TBag);
begin
  Mix(TObject(Other));
end;

procedure TBigBag.Add(Value: Double);
begin
  Add(Round(Value));
  inherited Add('big');
end;

procedure TBigBag.Take(Letter: Char);
begin
  inherited Take(Ord(Letter));
end;

end.
