program scopes;
{$mode objfpc}
// Shadowing: a local hides the outer routine's parameter, a parameter a global, a field a
// global, the program's global the used unit's, and the last unit of `uses` the first.
uses scope_base, scope_outer;

var
  Level: Integer deprecated 'case101';
  Count: Integer deprecated 'case102';

type
  TCounter = class
    Count: Integer deprecated 'case103';
    Total: Integer deprecated 'case104';
    procedure Step;
    procedure Add(Amount: Integer);
  end;

procedure TCounter.Step;
begin
  Count := Count + 1;
  Level := Count;
end;

procedure TCounter.Add(Amount: Integer);

  procedure Inner;
  var
    Count: Integer deprecated 'case105';
  begin
    Count := Amount;
    Total := Count;
  end;

begin
  Inner;
  Total := Amount + Count;
end;

procedure Report(Level: Integer);

  procedure Deeper;
  var
    Level: Integer deprecated 'case106';
  begin
    Level := 2;
  end;

  procedure Sibling;
  begin
    Count := Level {not:case101} {not:case106};
  end;

begin
  Count := Level {not:case101};
  Deeper;
  Sibling;
end;

procedure Local;
var
  Count: Integer deprecated 'case107';
begin
  Count := 1;
  Level := Count;
end;

begin
  Level {not:case108} := 1;
  scope_outer.Level := 2;
  Shared {not:case110} := 3;
  scope_base.Shared := 4;
  Report(Level);
  Local;
  Count := OuterOnly + BaseOnly;
end.
