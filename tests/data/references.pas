unit Refs;

type
  TList = TObjectList<TShape>;
  IComparer<T> = interface;

const
  A = B&1;      { a&1 and a&; in a comment }
  C = X<cc;     // a<cc; b>rsim; c<ri; d<rie; e>lPar;
  D = Y>rsim;
  E = <&>;
  F = x&y;
  G = a<b;
  H = P<Q>;

end.
