# SPDX-License-Identifier: MIT
# cmake -DSOURCE=FILE -DOUTPUT=FILE [-DGROFF=PATH] -P windows_text.cmake
# writes OUTPUT as a text file for Windows: a manual page (with GROFF set)
# rendered through the table preprocessor, without hyphenation, in ASCII and
# without overstriking; any other file copied. Either way every line ends in
# CR LF, and a byte outside printable ASCII (tabs aside) fails the build, so
# that Notepad and `type` in any code page show the file as it is.
if(GROFF)
  execute_process(COMMAND ${GROFF} -t -man -Tascii -P-cbou -rHY=0 ${SOURCE}
    OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff failed on ${SOURCE} (${status}): ${warnings}")
  endif()
else()
  file(READ ${SOURCE} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
if(NOT text MATCHES "^[\t\n -~]*$")
  message(FATAL_ERROR "${SOURCE} holds a byte that is not printable ASCII")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
