program delphi_mode;
{$mode delphi}
uses delphi_people;

var
  Person: TPerson;
  Span: TSpan;

function Total: Integer; deprecated 'case1613';
begin
  Result {result:case1613} := Span.Length;
  if Result {result:case1613} < 10 then
  begin
    Span.Grow(1);
    Result {result:case1613} := Total;
  end;
end;

begin
  Person := TPerson.Create('ann', 30);
  Person.Rename('bea');
  Span.First := Person.Older(1);
  Span.LAST := Span.first + Total;
  &type := Countdown(3);
  Person.Free;
end.
