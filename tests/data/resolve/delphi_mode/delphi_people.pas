unit delphi_people;
{$mode delphi}
// Delphi mode: a parameter may bear a field's name and then hides it, records have methods,
// and a function's name on the right of an assignment calls it.

interface

type
  TPerson = class
  private
    Name: string deprecated 'case1601';
    Age: Integer deprecated 'case1602';
  public
    constructor Create(Name: string; Age: Integer); deprecated 'case1603';
    procedure Rename(Name: string); deprecated 'case1604';
    function Older(Years: Integer): Integer; deprecated 'case1605';
    function Describe: string; deprecated 'case1606';
  end;

  TSpan = record
    First: Integer deprecated 'case1607';
    Last: Integer deprecated 'case1608';
    function Length: Integer; deprecated 'case1609';
    procedure Grow(By: Integer); deprecated 'case1610';
  end;

var
  &Type: Integer deprecated 'case1611';

function Countdown(From: Integer): Integer; deprecated 'case1612';

implementation

constructor TPerson.Create(Name: string; Age: Integer);
begin
  Self.Name := Name {not:case1601};
  Self.Age := Age {not:case1602};
end;

procedure TPerson.Rename(Name: string);
begin
  Self.Name := Name {not:case1601} + Describe;
end;

function TPerson.Older(Years: Integer): Integer;
begin
  Result := AGE + Years;
  Age := Result;
end;

function TPerson.Describe: string;
begin
  Result := name;
end;

function TSpan.Length: Integer;
begin
  Result := Last - First + 1;
end;

procedure TSpan.Grow(By: Integer);
begin
  Last := Last + By + Self.Length;
end;

function Countdown(From: Integer): Integer;
begin
  if From <= 0 then
    Countdown {result:case1612} := &Type
  else
    Countdown {result:case1612} := Countdown(From - 1);
end;

end.
