program Open;
{ a comment that never closes
begin
  s := 'it''s';
end.
