program classes;
{$mode objfpc}
// A method sees its class's members, then its ancestors' (declared in other units), then
// the globals; private members of another unit's class are not seen at all.
uses class_base, class_mid, class_made, class_keys, class_keys_more, class_tags;

var
  Secret: Integer deprecated 'case311';
  Hidden: Integer deprecated 'case312';
  Sides: Integer deprecated 'case313';

type
  TSquare = class(TPolygon)
  public
    Edge: Double deprecated 'case314';
    procedure Draw; override; deprecated 'case315';
    function Area: Double; override; deprecated 'case316';
    procedure Report;
  end;

procedure TSquare.Draw;
begin
  inherited Draw {not:case315} {not:case306};
  Edge := Sides {not:case313};
end;

function TSquare.Area: Double;
begin
  Result := Edge * Edge + inherited Area {not:case316};
end;

procedure TSquare.Report;
begin
  Secret {not:case301} := Hidden {not:case302};
  Draw {not:case309};
  Self.Draw;
  Self.Sides := Corners;
  FName := Describe + inherited Describe;
  Self.Edge := Area + Self.Area;
end;

var
  Square: TSquare;
begin
  Square := TSquare.Create('square');
  Square.Draw;
  Square.Report;
  Sides := Square.Corners;
  Secret := Hidden + Round(Square.Edge);
  Square.Free;
end.
