unit enum_types;
{$mode objfpc}

interface

type
  TColor = (Red, Green, Blue) deprecated 'case1105';

  {$scopedenums on}
  TLight = (Red, Amber, Green) deprecated 'case1106';
  {$scopedenums off}

  TSignal = (Go, Wait, Stop) deprecated 'case1107';

procedure Paint(Color: TColor); overload; deprecated 'case1108';
procedure Paint(Light: TLight); overload; deprecated 'case1109';
procedure Paint(Value: Integer); overload; deprecated 'case1110';
procedure Show(Signal: TSignal); overload; deprecated 'case1111';
procedure Show(Value: Integer); overload; deprecated 'case1112';

implementation

procedure Paint(Color: TColor);
begin
  if Color = Red {not:case1101} then
    Paint(TLight.Red);
end;

procedure Paint(Light: TLight);
begin
  case Light of
    TLight.Amber: Paint(Ord(Light));
    TLight.Green: Paint(Green {not:case1102});
  end;
end;

procedure Paint(Value: Integer);
begin
end;

procedure Show(Signal: TSignal);
begin
end;

procedure Show(Value: Integer);
begin
end;

end.
