" SPDX-License-Identifier: MIT
" Vim syntax file for Tarquel event files: a comment line starts with ';'
" in the first column; an event line is a time (H:MM or HH:MM), a space,
" an errorlevel (0 to 255, or $ and hexadecimal digits) and any words.
" Any other line is one tarquel refuses, and shows as an error.
if exists('b:current_syntax')
  finish
endif

syntax match tarquelFaulty /^[^;].*$/
syntax match tarquelTime /^\d\{1,2}:\d\d\ze \+\S/ nextgroup=tarquelLevel skipwhite
syntax match tarquelLevel /\%(\$\x\+\|\d\{1,3}\)\ze\%( \|$\)/ contained nextgroup=tarquelWords
syntax match tarquelWords / .*$/ contained
syntax match tarquelComment /^;.*$/ contains=tarquelTag
syntax match tarquelTag /\c\%(^;\s*\)\@<=tarquel\>/ contained

highlight default link tarquelComment Comment
highlight default link tarquelTag PreProc
highlight default link tarquelTime Constant
highlight default link tarquelLevel Number
highlight default link tarquelWords String
highlight default link tarquelFaulty Error

let b:current_syntax = 'tarquel'
