unit Readings;

{ What the station measures. A reading is one value of one quantity, taken at a given
  hour; the names and units of the quantities live here so every report spells them the
  same way. }

{$I ../station.inc}

interface

type
  { The quantities a sensor can measure. }
  TQuantity = (qnTemperature, qnHumidity, qnPressure);

  { One measurement as a sensor reports it. }
  TReading = record
    Quantity: TQuantity;
    Hour: Integer;     // 0..23, local time
    Value: Double;
    Valid: Boolean;    // False when the sensor was at fault: Value means nothing then
  end;

  TReadingArray = array of TReading;

function QuantityName(Quantity: TQuantity): string;
function QuantityUnit(Quantity: TQuantity): string;
function MakeReading(Quantity: TQuantity; Hour: Integer; Value: Double): TReading;
function FaultReading(Quantity: TQuantity; Hour: Integer): TReading;
function FormatReading(const Reading: TReading): string;

implementation

uses
  SysUtils;

const
  Names: array[TQuantity] of string = ('temperature', 'humidity', 'pressure');
  Symbols: array[TQuantity] of string = ('degC', '%', 'hPa');

function QuantityName(Quantity: TQuantity): string;
begin
  Result := Names[Quantity];
end;

function QuantityUnit(Quantity: TQuantity): string;
begin
  Result := Symbols[Quantity];
end;

function MakeReading(Quantity: TQuantity; Hour: Integer; Value: Double): TReading;
begin
  Result.Quantity := Quantity;
  Result.Hour := Hour;
  Result.Value := Value;
  Result.Valid := True;
end;

function FaultReading(Quantity: TQuantity; Hour: Integer): TReading;
begin
  Result := MakeReading(Quantity, Hour, 0);
  Result.Valid := False;
end;

(* "14:00 temperature 19.8 degC", or "fault" in place of the value. *)
function FormatReading(const Reading: TReading): string;
begin
  Result := Format('%.2d:00 %s ', [Reading.Hour, QuantityName(Reading.Quantity)]);
  if Reading.Valid then
    Result := Result + Format('%.1f %s', [Reading.Value, QuantityUnit(Reading.Quantity)])
  else
    Result := Result + 'fault';
end;

end.
