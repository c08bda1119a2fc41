unit Report;

{ Tagesbericht der Station (aus der Zürcher Außenstelle übernommen, daher deutsch
  kommentiert und in Windows-1252 gespeichert).

  Für jede Messgröße: Tiefst-, Höchst- und Mittelwert über alle gültigen Messungen
  des Tages. Gestörte Messungen zählen nicht mit, werden aber einzeln gemeldet. }

{$I ../station.inc}

interface

uses
  Readings, Sensors;

type
  { Zusammenfassung einer Messgröße über einen Tag. }
  TDaySummary = record
    Quantity: TQuantity;
    Count: Integer;      // gültige Messungen
    Faults: Integer;     // gestörte Messungen
    Minimum, Maximum, Mean: Double;
    MinimumHour, MaximumHour: Integer;
  end;

function Summarize(const Log: TReadingArray): TDaySummary;
procedure WriteReport(const Title: string; const Station: array of TSensor);

implementation

uses
  SysUtils, Devices;

{ Ein leeres Protokoll ergibt Count = 0; Minimum und Maximum sind dann bedeutungslos. }
function Summarize(const Log: TReadingArray): TDaySummary;
var
  I: Integer;
  Sum: Double;
begin
  Result := Default(TDaySummary);
  if Length(Log) > 0 then
    Result.Quantity := Log[0].Quantity;
  Sum := 0;
  for I := 0 to High(Log) do
  begin
    if not Log[I].Valid then
    begin
      Inc(Result.Faults);
      Continue;
    end;
    if (Result.Count = 0) or (Log[I].Value < Result.Minimum) then
    begin
      Result.Minimum := Log[I].Value;
      Result.MinimumHour := Log[I].Hour;
    end;
    if (Result.Count = 0) or (Log[I].Value > Result.Maximum) then
    begin
      Result.Maximum := Log[I].Value;
      Result.MaximumHour := Log[I].Hour;
    end;
    Sum := Sum + Log[I].Value;
    Inc(Result.Count);
  end;
  if Result.Count > 0 then
    Result.Mean := Sum / Result.Count;
end;

{ Eine Zeile je Sensor: Gerät, Anzahl, Tiefst- und Höchstwert mit Uhrzeit, Mittel. }
procedure WriteSensorLine(Sensor: TSensor);
var
  Summary: TDaySummary;
  UnitSymbol: string;
begin
  Summary := Summarize(Sensor.Log);
  UnitSymbol := QuantityUnit(Sensor.Quantity);
  Write(Format('  %-12s %-6s %2d readings', [Sensor.Name, Sensor.Serial, Summary.Count]));
  if Summary.Count > 0 then
    Write(Format(', min %.1f %s at %.2d:00, max %.1f %s at %.2d:00, mean %.1f %s',
      [Summary.Minimum, UnitSymbol, Summary.MinimumHour,
       Summary.Maximum, UnitSymbol, Summary.MaximumHour, Summary.Mean, UnitSymbol]));
  { Nach der letzten Messung noch gestört: bis morgen kein neuer Verbindungsversuch. }
  if Sensor.State = dsFault then
    Write(' [still at fault]');
  WriteLn;
end;

{ Gestörte Messungen einzeln, damit die Wartung weiß, wann sie zu suchen hat. }
procedure WriteFaults(Sensor: TSensor);
var
  Reading: TReading;
begin
  for Reading in Sensor.Log do
    if not Reading.Valid then
      WriteLn('    ', Sensor.Name, ': ', FormatReading(Reading));
end;

procedure WriteReport(const Title: string; const Station: array of TSensor);
var
  Sensor: TSensor;
  Faults: Integer;
begin
  WriteLn(Title);
  WriteLn(StringOfChar('=', Length(Title)));
  Faults := 0;
  for Sensor in Station do
  begin
    WriteSensorLine(Sensor);
    Inc(Faults, Summarize(Sensor.Log).Faults);
  end;
  if Faults > 0 then
  begin
    WriteLn;
    WriteLn(Faults, ' faulty reading(s):');
    for Sensor in Station do
      WriteFaults(Sensor);
  end;
end;

end.
