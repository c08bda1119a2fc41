unit inc_unit;
{$mode objfpc}

interface

{$I inc_types.inc}

implementation

{$I inc_uses.inc}

var
  Offset: Double deprecated 'case1508';

{$INCLUDE inc_bodies.inc}

end.
