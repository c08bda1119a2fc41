unit class_made;
{$mode objfpc}
// A constructor gives an object of the class it is called on, not of the class that
// declares it; through a class reference, of the class the reference's type names.

interface

type
  TResolver = class
    constructor Create(AOwner: TObject); virtual;
    function Lookup(const S: string): Boolean; virtual; deprecated 'case317';
  end;
  TResolverClass = class of TResolver;

  THostResolver = class(TResolver)
    function Lookup(const S: string): Boolean; override; deprecated 'case318';
  end;

implementation

constructor TResolver.Create(AOwner: TObject);
begin
end;

function TResolver.Lookup(const S: string): Boolean;
begin
  Result := S <> '';
end;

function THostResolver.Lookup(const S: string): Boolean;
begin
  Result := S = 'host';
end;

procedure Use;
var
  Kind: TResolverClass;
begin
  with THostResolver.Create(nil) do
    try
      if Lookup('x') then
        Kind := nil;
    finally
      Free;
    end;
  if THostResolver.Create(nil).Lookup('y') then
    Kind := THostResolver;
  if Kind.Create(nil).Lookup('z') then
    Kind := nil;
end;

initialization
  Use;
end.
