unit Umlaute;
{ Grüße aus Köln: «quoted» — done }
const
  Greeting = 'Привет, мир';  // UTF-8 text
  Arrow = '→';
end.
