" kesl project files.
if exists('b:current_syntax')
  finish
endif
syntax match kslprojSection "\<[A-Za-z$_`][A-Za-z0-9$_`]*\>\ze\s*{"
syntax match kslprojProperty "\<[A-Za-z$_`][A-Za-z0-9$_`]*\>\ze\s*="
syntax region kslprojString start=+"+ skip=+\\.+ end=+"+
syntax match kslprojLineComment "//.*$"
syntax region kslprojBlockComment start="/\*" end="\(/\*\)\@<=/\|\*/"
highlight default link kslprojSection Structure
highlight default link kslprojProperty Identifier
highlight default link kslprojString String
highlight default link kslprojLineComment Comment
highlight default link kslprojBlockComment Comment
let b:current_syntax = 'kslproj'
