unit obj_views;
{$mode objfpc}
// Turbo Pascal's objects as Free Vision writes them: New and Dispose name the
// constructor or destructor of the object their first argument points to.
// (A constructor calls its object's destructor where it fails: those are not marked.)

interface

type
  PView = ^TView;
  TView = object
    Size: Integer;
    constructor Init(ASize: Integer); deprecated 'case1801';
    destructor Done;
  end;

  PButton = ^TButton;
  TButton = object(TView)
    destructor Done; deprecated 'case1802';
  end;

  PLabel = ^TLabel;
  TLabel = object(TView)
    constructor Init(ASize: Integer; const ATitle: string); deprecated 'case1803';
  end;

  PGroup = ^TGroup;
  TGroup = object(TView)
    constructor Init(ASize: Integer); deprecated 'case1804';
    procedure Build;
  end;

implementation

constructor TView.Init(ASize: Integer);
begin
  Size := ASize;
end;

destructor TView.Done;
begin
end;

destructor TButton.Done;
begin
  inherited Done;
end;

constructor TLabel.Init(ASize: Integer; const ATitle: string);
begin
  inherited Init(ASize + Length(ATitle));
end;

constructor TGroup.Init(ASize: Integer);
begin
  inherited Init(ASize);
end;

// In a method of TGroup, Init alone is TGroup's; in New it is the new object's.
procedure TGroup.Build;
var
  Button: PButton;
  Caption: PLabel;
begin
  Button := New(PButton, Init(1));
  New(Caption, Init(2, 'ok'));
  Dispose(Button, Done);
  Dispose(Caption, Done);
end;

end.
