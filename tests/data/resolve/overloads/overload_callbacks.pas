unit overload_callbacks;
{$mode objfpc}
// A routine's address goes to a procedural type, a method's to a "procedure of object", a
// class named as a value to a "class of" type, and none of them to another: fpexprpars'
// AddFunction, with one overload for each.

interface

type
  TCallBack = procedure(Value: Integer);
  TEvent = procedure(Value: Integer) of object;
  TItem = class
  end;
  TItemClass = class of TItem;

  TRegistry = class
    procedure Add(const Name: string; CallBack: TCallBack); overload; deprecated 'case526';
    procedure Add(const Name: string; Event: TEvent); overload; deprecated 'case527';
    procedure Add(const Name: string; ItemClass: TItemClass); overload; deprecated 'case528';
    procedure Handle(Value: Integer);
    procedure Fill;
  end;

procedure Plain(Value: Integer);

implementation

procedure Plain(Value: Integer);
begin
end;

procedure TRegistry.Add(const Name: string; CallBack: TCallBack);
begin
end;

procedure TRegistry.Add(const Name: string; Event: TEvent);
begin
end;

procedure TRegistry.Add(const Name: string; ItemClass: TItemClass);
begin
end;

procedure TRegistry.Handle(Value: Integer);
begin
end;

procedure TRegistry.Fill;
begin
  Add('plain', @Plain);
  Add('method', @Handle);
  Add('self', @Self.Handle);
  Add('node', TItem);
end;

end.
