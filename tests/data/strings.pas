program Strings;
const
  Quote = '''';
  Multi = '''
    line one {not a comment}
    line two (* nor this *)
    ''';
  Unpaired = 'no end
  ; still in the string';
begin
end.
