unit Shapes;

{ A small unit that shows every kind of markup CODEGLOW writes:
  brace comments, paren comments and line comments, strings,
  asm blocks and property declarations. }

interface

uses
  SysUtils, Generics.Collections;

type
  TShape = class
  private
    FName: string;
    FSides: Integer;
    procedure SetName(const Value: string);
  public
    constructor Create(const AName: string; ASides: Integer);
    function Describe: string; virtual;
    property Name: string read FName write SetName;
    property Sides: Integer read FSides default 4;
  end;

  TShapeList = TObjectList<TShape>; // generics: TList<T>;

const
  Legend = '''
    Shapes & sizes:
    a < b, b > c
    ''';

function AddSides(A, B: Integer): Integer;

implementation

(* The constructor keeps the name
   and the number of sides. *)
constructor TShape.Create(const AName: string; ASides: Integer);
begin
  inherited Create;
  FName := AName;
  FSides := ASides;
end;

function TShape.Describe: string;
begin
  if FSides < 3 then
    Result := FName + ' is not a polygon'
  else
    Result := Format('%s has %d sides, isn''t it?', [FName, FSides]);
end;

procedure TShape.SetName(const Value: string);
begin
  if Value <> '' then
    FName := Value;
end;

function AddSides(A, B: Integer): Integer; assembler;
asm
  MOV EAX, A      // first operand
  ADD EAX, B      { second operand }
  AND EAX, $FF
end;

end.
