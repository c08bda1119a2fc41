unit enum_consts;
{$mode objfpc}
// Constants named like the enumerated values elsewhere: fpc cannot mark an enumerated value
// itself, so these show which of the two a name resolves to.

interface

const
  Red = 100 deprecated 'case1101';
  Green = 101 deprecated 'case1102';
  Amber = 102 deprecated 'case1103';
  Stop = 103 deprecated 'case1104';

implementation

end.
