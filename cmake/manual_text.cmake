# SPDX-License-Identifier: MIT
# The one rendering of a manual page as plain text, for the systems that
# have no man: through the table preprocessor, in ASCII without
# overstriking, and without hyphenation, so that no exact message text is
# split. Include it, then
#   tarquel_manual_text(GROFF PAGE VARIABLE [GROFF_ARGUMENT...])
# sets VARIABLE to the text of the page PAGE (a page the build made, with
# its version), lines ending in LF; a warning of groff's, or a byte outside
# printable ASCII (tabs aside), fails the build. The Windows ZIP takes its
# pages from here (windows_text.cmake), the DOS package its own, the pages'
# DOS variant (-rDOS=1), with its line ends (dos/package.cmake).
function(tarquel_manual_text groff page variable)
  execute_process(COMMAND ${groff} -t -man -Tascii -P-cbou -rHY=0 ${ARGN} ${page}
    OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff failed on ${page} (${status}): ${warnings}")
  endif()
  if(NOT text MATCHES "^[\t\n -~]*$")
    message(FATAL_ERROR "${page} renders to a byte that is not printable ASCII")
  endif()
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()
