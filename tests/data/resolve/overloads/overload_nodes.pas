unit overload_nodes;
{$mode objfpc}
// An override without "overload" takes it from the method it overrides, so a call in the
// descendant finds the ancestor's overloads too; of methods with the same parameters, the
// descendant's hides the ancestor's.

interface

type
  TNode = class
  public
    function Find(Key: Integer; out Index: Integer): Boolean; overload; deprecated 'case518_a';
    function Find(const Key: string; out Index: Integer): Boolean; overload;
      deprecated 'case518_b';
    function Find(const Key: string; Deep, Remove: Boolean): TObject; virtual; abstract;
      overload; deprecated 'case518_c';
    procedure Walk(Depth: Integer); overload; virtual; deprecated 'case519_a';
    procedure Walk(const Name: string); overload; deprecated 'case519_b';
  end;

  TRootNode = class(TNode)
  public
    function Find(const Key: string; Deep, Remove: Boolean): TObject; override;
      deprecated 'case518_d';
    procedure Walk(Depth: Integer); overload; override; deprecated 'case519_c';
    procedure Add(const Key: string);
  end;

implementation

function TNode.Find(Key: Integer; out Index: Integer): Boolean;
begin
  Index := Key;
  Result := False;
end;

function TNode.Find(const Key: string; out Index: Integer): Boolean;
begin
  Index := Length(Key);
  Result := False;
end;

procedure TNode.Walk(Depth: Integer);
begin
end;

procedure TNode.Walk(const Name: string);
begin
end;

function TRootNode.Find(const Key: string; Deep, Remove: Boolean): TObject;
begin
  Result := nil;
end;

procedure TRootNode.Walk(Depth: Integer);
begin
end;

procedure TRootNode.Add(const Key: string);
var
  Index: Integer;
begin
  if Find(Key, Index) or Find(3, Index) then
    Find(Key, True, False).Free;
  Walk(Index);
  Walk(Key);
end;

end.
