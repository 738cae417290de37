# Tokens of the project file. Numbers have no token: a value must be a name or a string.
%mode 0
%skip [\x00-\x20]
letter = [A-Za-z$@_`\x7F-\xFF]
LBRACE "{"
RBRACE "}"
ASSIGN "="
SEMICOLON ";"
IDENTIFIER {letter}({letter}|[0-9])*
# The text keeps its quotes; the loader drops them and the escaping backslashes.
STRING "\""([^"\\\n]|\\[^\n])*"\""
LINE_COMMENT "//"
BLOCK_COMMENT "/*"
%line_comment LINE_COMMENT
%block_comment BLOCK_COMMENT
%comment_end COMMENT_END 1

%mode 1
%skip [\x00-\x20]
COMMENT_END "/"\*+([^*/][^*]*\*+)*"/"
