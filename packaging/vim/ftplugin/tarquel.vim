" SPDX-License-Identifier: MIT
" Tarquel event files: comments are ';' lines, and :make runs tarquel-check.
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

setlocal commentstring=;\ %s comments=:;
compiler tarquel
let b:undo_ftplugin = 'setlocal commentstring< comments< makeprg< errorformat<'
