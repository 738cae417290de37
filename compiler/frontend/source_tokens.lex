# Tokens of the source language. Keywords and punctuators are matched by their texts in
# tokens.def; the rules below give the names, literals and comments. Mode 1 finds the end
# of a block comment, starting again from the "/" of its opening.
%mode 0
%skip [\x00-\x20]
%literals KEYWORD PUNCT
letter = [A-Za-z$_`\x7F-\xFF]
digit = [0-9]
# A digit must come before the point: ".5" is "." and 5.
fraction = {digit}+"."{digit}*([eE][-+]?{digit}+)?
IDENTIFIER {letter}({letter}|{digit})*
# The suffix L makes a long literal.
INTEGER_LITERAL {digit}+L?
DOUBLE_LITERAL {fraction}
FLOAT_LITERAL {fraction}f
CHAR_LITERAL '([^'\\\n]|\\[^\n])'
STRING_LITERAL "\""([^"\\\n]|\\[^\n])*"\""
LINE_COMMENT "//"
BLOCK_COMMENT "/*"
%line_comment LINE_COMMENT
%block_comment BLOCK_COMMENT
%comment_end COMMENT_END 1

%mode 1
%skip [\x00-\x20]
# The star of the opening may also close: "/*/" is a whole comment.
COMMENT_END "/"\*+([^*/][^*]*\*+)*"/"
