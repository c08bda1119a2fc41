unit unit_space.tools deprecated 'case413';
{$mode objfpc}

interface

var
  Tool: Integer deprecated 'case414';

implementation

end.
