unit class_base;
{$mode objfpc}

interface

type
  TShape = class
  private
    Secret: Integer deprecated 'case301';
  strict private
    Hidden: Integer deprecated 'case302';
  protected
    FName: string deprecated 'case303';
    function Area: Double; virtual; deprecated 'case304';
  public
    constructor Create(const AName: string); deprecated 'case305';
    procedure Draw; virtual; deprecated 'case306';
    function Describe: string; virtual; deprecated 'case307';
  end;

implementation

constructor TShape.Create(const AName: string);
begin
  FName := AName;
  Secret := Length(AName);
  Hidden := Secret;
end;

function TShape.Area: Double;
begin
  Result := 0;
end;

procedure TShape.Draw;
begin
  Describe;
end;

function TShape.Describe: string;
begin
  Result := FName;
end;

end.
