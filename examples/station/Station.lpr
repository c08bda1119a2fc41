program Station;

{ One day of the weather station: every sensor is read once an hour, state changes are
  logged as they happen, and the day's report is written at the end.

  Build it from this directory with "fpc Station.lpr", or open it in Delphi: the uses
  clause names the file of each unit, so no search path is needed. }

{$I station.inc}

uses
  SysUtils,
  Readings in 'data/Readings.pas',
  Devices in 'devices/Devices.pas',
  Sensors in 'devices/Sensors.pas',
  Report in 'data/Report.pas';

type
  { Writes every state change of a device as it happens. }
  TStateLogger = class
  private
    FHour: Integer;
  public
    procedure StateChanged(Device: TDevice; OldState: TDeviceState);
    property Hour: Integer read FHour write FHour;
  end;

procedure TStateLogger.StateChanged(Device: TDevice; OldState: TDeviceState);
begin
  WriteLn(Format('%.2d:00 %s %s: %s -> %s', [FHour, Device.Name, Device.Serial,
    StateName(OldState), StateName(Device.State)]));
end;

var
  Logger: TStateLogger;
  Outdoor: TThermometer;
  Humidity: THygrometer;
  Pressure: TBarometer;
  All: array[0..2] of TSensor;
  Sensor: TSensor;
  Hour: Integer;

begin
  Logger := TStateLogger.Create;
  Outdoor := TThermometer.Create('outdoor', 'T-1042');
  Humidity := THygrometer.Create('humidity', 'H-207');
  Pressure := TBarometer.Create('pressure', 'P-33');
  try
    Outdoor.Offset := -0.3;     // reads warm against the reference thermometer
    Humidity.FaultHour := 4;    // dew on the probe before sunrise
    All[0] := Outdoor;
    All[1] := Humidity;
    All[2] := Pressure;

    for Sensor in All do
      Sensor.OnStateChange := Logger.StateChanged;
    for Hour := 0 to 23 do
    begin
      Logger.Hour := Hour;
      for Sensor in All do
        Sensor.Take(Hour);
    end;
    WriteLn;
    WriteReport('Daily report', All);
  finally
    for Sensor in All do
      Sensor.Free;
    Logger.Free;
  end;
end.
