unit Sensors;

{ Sensors are devices that measure one quantity. A sensor keeps every reading it takes
  during the day; the station's sensors are simulated here by smooth daily curves, so a
  run always prints the same report. }

{$I ../station.inc}

interface

uses
  Devices, Readings;

type
  TSensor = class(TDevice)
  private
    FQuantity: TQuantity;
    FOffset: Double;
    FFaultHour: Integer;
    FLog: TReadingArray;
    function GetCount: Integer;
  protected
    { The raw value at Hour, before calibration. }
    function Measure(Hour: Integer): Double; virtual; abstract;
  public
    constructor Create(const AName, ASerial: string; AQuantity: TQuantity);
    function Take(Hour: Integer): TReading;
    property Quantity: TQuantity read FQuantity;
    { Added to every raw value: the difference to the reference instrument. }
    property Offset: Double read FOffset write FOffset;
    { The hour at which the simulated sensor fails once; -1 for never. }
    property FaultHour: Integer read FFaultHour write FFaultHour;
    property Log: TReadingArray read FLog;
    property Count: Integer read GetCount;
  end;

  TThermometer = class(TSensor)
  protected
    function Measure(Hour: Integer): Double; override;
  public
    constructor Create(const AName, ASerial: string);
  end;

  THygrometer = class(TSensor)
  protected
    function Measure(Hour: Integer): Double; override;
  public
    constructor Create(const AName, ASerial: string);
  end;

  TBarometer = class(TSensor)
  protected
    function Measure(Hour: Integer): Double; override;
  public
    constructor Create(const AName, ASerial: string);
  end;

implementation

uses
  Math;

{ Position in the daily cycle: 1 at the warmest hour (15:00), -1 twelve hours later. }
function DailyCycle(Hour: Integer): Double;
begin
  Result := Cos((Hour - 15) * Pi / 12);
end;

{ TSensor }

constructor TSensor.Create(const AName, ASerial: string; AQuantity: TQuantity);
begin
  inherited Create(AName, ASerial);
  FQuantity := AQuantity;
  FFaultHour := -1;
end;

function TSensor.GetCount: Integer;
begin
  Result := Length(FLog);
end;

{ A sensor at fault is connected again at the next reading, as the station's watchdog
  does with the real ones. }
function TSensor.Take(Hour: Integer): TReading;
begin
  if State <> dsReady then
    Connect;
  if Hour = FFaultHour then
  begin
    SetState(dsFault);
    Result := FaultReading(FQuantity, Hour);
  end
  else
    Result := MakeReading(FQuantity, Hour, Measure(Hour) + FOffset);
  SetLength(FLog, Length(FLog) + 1);
  FLog[High(FLog)] := Result;
end;

{ TThermometer }

constructor TThermometer.Create(const AName, ASerial: string);
begin
  inherited Create(AName, ASerial, qnTemperature);
end;

function TThermometer.Measure(Hour: Integer): Double;
begin
  Result := 14.0 + 6.5 * DailyCycle(Hour);
end;

{ THygrometer }

constructor THygrometer.Create(const AName, ASerial: string);
begin
  inherited Create(AName, ASerial, qnHumidity);
end;

{ Relative humidity falls as the air warms. }
function THygrometer.Measure(Hour: Integer): Double;
begin
  Result := EnsureRange(68.0 - 22.0 * DailyCycle(Hour), 0.0, 100.0);
end;

{ TBarometer }

constructor TBarometer.Create(const AName, ASerial: string);
begin
  inherited Create(AName, ASerial, qnPressure);
end;

{ A front coming in: the pressure falls slowly all day. }
function TBarometer.Measure(Hour: Integer): Double;
begin
  Result := 1016.4 - 0.35 * Hour;
end;

end.
