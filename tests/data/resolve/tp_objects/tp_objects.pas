program tp_objects;
{$mode objfpc}
// New and Dispose with a constructor and a destructor; the destructor is the ancestor's.
uses obj_views;

var
  Group: PGroup;
begin
  Group := New(PGroup, Init(3));
  Group^.Build;
  Dispose(Group, Done);
end.
