unit class_mid;
{$mode objfpc}

interface

uses class_base;

type
  TPolygon = class(TShape)
  protected
    Sides: Integer deprecated 'case308';
  public
    procedure Draw; override; deprecated 'case309';
    function Corners: Integer; deprecated 'case310';
  end;

implementation

procedure TPolygon.Draw;
begin
  inherited Draw;
  Sides := Corners;
  FName := Describe;
end;

function TPolygon.Corners: Integer;
begin
  Result := Sides + Round(Area);
end;

end.
