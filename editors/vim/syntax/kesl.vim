" kesl sources.
if exists('b:current_syntax')
  finish
endif
syntax iskeyword @,48-57,$,_,`,127-255
syntax keyword keslControl return if else for while do break continue repeat goto relax send post to on otherwise
syntax keyword keslStructure struct auto event step loop fixed subauto operator
syntax keyword keslType void bool char string byte word int uint long ulong float double
syntax keyword keslModifier public private protected static extern inout out ref
syntax keyword keslOperator new typeof sizeof
syntax keyword keslConstant true false null this global
syntax match keslNumber "\<\d\+\(L\|\.\d*\([eE][-+]\=\d\+\)\=f\=\)\="
syntax match keslString +"\([^"\\]\|\\.\)*"+
syntax match keslCharacter +'\([^'\\]\|\\.\)'+
syntax match keslLineComment "//.*$"
" The star of the opening may also close: "/*/" is a whole comment.
syntax region keslBlockComment start="/\*" end="\(/\*\)\@<=/\|\*/"
highlight default link keslControl Statement
highlight default link keslStructure Structure
highlight default link keslType Type
highlight default link keslModifier StorageClass
highlight default link keslOperator Operator
highlight default link keslConstant Constant
highlight default link keslNumber Number
highlight default link keslString String
highlight default link keslCharacter Character
highlight default link keslLineComment Comment
highlight default link keslBlockComment Comment
let b:current_syntax = 'kesl'
