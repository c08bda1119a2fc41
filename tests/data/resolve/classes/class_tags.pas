unit class_tags;
{$mode objfpc}
// A class named as a value (a "class of" argument) beside a string: the overloads whose
// other parameter is an instance or an array of them do not take a string; an open or a
// dynamic array goes to the array only, not to a string or an instance.

interface

type
  TElement = class
  end;
  TElementClass = class of TElement;
  TAnchor = class(TElement)
  end;
  TNodes = class
  end;

  TTagWriter = class
  protected
    function Make(Tag: TElementClass; S: string): TElement; overload; deprecated 'case321';
    function Make(Tag: TElementClass; Sub: TElement): TElement; overload;
      deprecated 'case322';
    function Make(Tag: TElementClass; Subs: array of TElement): TElement; overload;
      deprecated 'case323';
    function Make(Tag: TElementClass; Nodes: TNodes): TElement; overload; deprecated 'case324';
  public
    function Anchor(S: string): TAnchor;
    function Wrap(Sub: TElement): TAnchor;
    function Gather(Subs: array of TElement): TAnchor;
    function GatherAll: TAnchor;
  end;

implementation

function TTagWriter.Make(Tag: TElementClass; S: string): TElement;
begin
  Result := Tag.Create;
end;

function TTagWriter.Make(Tag: TElementClass; Sub: TElement): TElement;
begin
  Result := Sub;
end;

function TTagWriter.Make(Tag: TElementClass; Subs: array of TElement): TElement;
begin
  Result := Make(Tag, Subs[0]);
end;

function TTagWriter.Make(Tag: TElementClass; Nodes: TNodes): TElement;
begin
  Result := Tag.Create;
end;

function TTagWriter.Anchor(S: string): TAnchor;
begin
  Result := TAnchor(Make(TAnchor, S));
end;

function TTagWriter.Wrap(Sub: TElement): TAnchor;
begin
  Make(TAnchor, [Sub]);
  Result := TAnchor(Make(TAnchor, Sub));
end;

function TTagWriter.Gather(Subs: array of TElement): TAnchor;
begin
  Result := TAnchor(Make(TAnchor, Subs));
end;

function TTagWriter.GatherAll: TAnchor;
var
  List: array of TElement;
  Nodes: TNodes;
begin
  SetLength(List, 1);
  Nodes := nil;
  Make(TAnchor, Nodes);
  Result := TAnchor(Make(TAnchor, List));
end;

end.
