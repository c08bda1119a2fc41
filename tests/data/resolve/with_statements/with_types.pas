unit with_types;
{$mode objfpc}

interface

type
  TPlace = record
    Left: Integer deprecated 'case701';
    Top: Integer deprecated 'case702';
  end;

  TFrame = record
    Left: Integer deprecated 'case703';
    Width: Integer deprecated 'case704';
    Place: TPlace deprecated 'case705';
  end;

  TWindow = class
    Caption: string deprecated 'case706';
    Frame: TFrame deprecated 'case707';
    procedure Show; deprecated 'case708';
    function Clone: TWindow; deprecated 'case709';
  end;

implementation

procedure TWindow.Show;
begin
end;

function TWindow.Clone: TWindow;
begin
  Result := TWindow.Create;
  Result.Caption := Caption;
end;

end.
