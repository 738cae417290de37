autocmd BufRead,BufNewFile *.kesl setfiletype kesl
autocmd BufRead,BufNewFile *.kslproj setfiletype kslproj
