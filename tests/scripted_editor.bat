@echo off
rem SPDX-License-Identifier: MIT
rem A stand-in for the user's editor on Windows, driven by the files in the
rem folder %%TARQUEL_EDIT_SCRIPT%% as scripted_editor.sh is: on its Nth call it
rem records its arguments in N.args (one a line) and what the file it is
rem given (the last argument) holds in N.given, runs N.bat if there is one
rem (with the file as %%1), copies N.text over the file if there is one, and
rem exits with the status in N.status, or 0. It reads its arguments only in
rem quotes and through delayed expansion, so that no character in them runs a
rem command here: what runs one is the command line it was started with.
setlocal enabledelayedexpansion
set script=%TARQUEL_EDIT_SCRIPT%
set n=0
if exist "%script%\calls" set /p n=<"%script%\calls"
set /a n=n+1
>"%script%\calls" echo %n%
type nul >"%script%\%n%.args"
:next
set "file=%~1"
>>"%script%\%n%.args" echo.!file!
shift
if not "%~1"=="" goto next
copy /b "%file%" "%script%\%n%.given" >nul
if exist "%script%\%n%.bat" call "%script%\%n%.bat" "%file%"
if exist "%script%\%n%.text" copy /b /y "%script%\%n%.text" "%file%" >nul
set status=0
if exist "%script%\%n%.status" set /p status=<"%script%\%n%.status"
exit /b %status%
