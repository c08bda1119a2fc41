unit loop_types;
{$mode objfpc}

interface

uses SysUtils;

type
  EParse = class(Exception)
    Line: Integer deprecated 'case1301';
    constructor CreateAt(ALine: Integer); deprecated 'case1302';
  end deprecated 'case1303';

  TDigit = (Zero, One, Two);

  TBasket = class
    Fruits: TStringArray deprecated 'case1304';
    Digits: set of TDigit deprecated 'case1305';
    function Names: TStringArray; deprecated 'case1306';
  end;

var
  E: Exception deprecated 'case1307';
  Fruit: string deprecated 'case1308';

implementation

constructor EParse.CreateAt(ALine: Integer);
begin
  inherited Create('parse');
  Line := ALine;
end;

function TBasket.Names: TStringArray;
begin
  Result := Fruits;
end;

end.
