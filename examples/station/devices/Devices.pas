unit Devices;

{ The base of everything wired to the station: a device has a name, a serial number and
  a state, and tells whoever listens when that state changes. }

{$I ../station.inc}

interface

type
  TDeviceState = (dsOffline, dsReady, dsFault);

  TDevice = class;

  TStateChangeEvent = procedure(Device: TDevice; OldState: TDeviceState) of object;

  TDevice = class
  private
    FName: string;
    FSerial: string;
    FState: TDeviceState;
    FOnStateChange: TStateChangeEvent;
  protected
    procedure SetState(Value: TDeviceState);
  public
    constructor Create(const AName, ASerial: string);
    procedure Connect; virtual;
    procedure Disconnect; virtual;
    function Describe: string; virtual;
    property Name: string read FName;
    property Serial: string read FSerial;
    property State: TDeviceState read FState;
    property OnStateChange: TStateChangeEvent read FOnStateChange write FOnStateChange;
  end;

function StateName(State: TDeviceState): string;

implementation

const
  StateNames: array[TDeviceState] of string = ('offline', 'ready', 'fault');

function StateName(State: TDeviceState): string;
begin
  Result := StateNames[State];
end;

constructor TDevice.Create(const AName, ASerial: string);
begin
  inherited Create;
  FName := AName;
  FSerial := ASerial;
  FState := dsOffline;
end;

procedure TDevice.SetState(Value: TDeviceState);
var
  OldState: TDeviceState;
begin
  if Value = FState then
    Exit;
  OldState := FState;
  FState := Value;
  if Assigned(FOnStateChange) then
    FOnStateChange(Self, OldState);
end;

procedure TDevice.Connect;
begin
  SetState(dsReady);
end;

procedure TDevice.Disconnect;
begin
  SetState(dsOffline);
end;

function TDevice.Describe: string;
begin
  Result := FName + ' (' + FSerial + ', ' + StateName(FState) + ')';
end;

end.
