unit Accents;
{ Ce commentaire est écrit en français: «guillemets» }
const
  Price = '12 €';  // euro sign in windows-1252
  Deg = 'x°';
end.
