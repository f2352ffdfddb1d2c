" SPDX-License-Identifier: MIT
" Vim compiler file: :make checks the file being edited with tarquel-check,
" and its findings fill the quickfix list.
if exists('current_compiler')
  finish
endif
let current_compiler = 'tarquel'

CompilerSet makeprg=tarquel-check\ --color=never\ %:S
" FILE:LINE:COLUMN: error|warning|note: TEXT, and FILE: warning: TEXT for a
" finding without a place; the count of each file is no finding.
CompilerSet errorformat=%f:%l:%c:\ %trror:\ %m,%f:%l:%c:\ %tarning:\ %m,%f:%l:%c:\ %tote:\ %m,%f:\ %tarning:\ %m,%-G%.%#
