" SPDX-License-Identifier: MIT
" Tarquel event files: qarl.cfg, which tarquel reads with no argument, and
" any file whose first line is a comment that says "; tarquel".
autocmd BufNewFile,BufRead qarl.cfg,QARL.CFG set filetype=tarquel
autocmd BufNewFile,BufRead * if getline(1) =~? '^;\s*tarquel\>' | set filetype=tarquel | endif
