# SPDX-License-Identifier: MIT
# cmake -DSOURCE=FILE -DOUTPUT=FILE [-DGROFF=PATH] -P windows_text.cmake
# writes OUTPUT as a text file for Windows: a manual page (with GROFF set)
# rendered as manual_text.cmake renders every page, any other file copied.
# Either way every line ends in CR LF, and a byte outside printable ASCII
# (tabs aside) fails the build, so that Notepad and `type` in any code page
# show the file as it is.
include(${CMAKE_CURRENT_LIST_DIR}/manual_text.cmake)
if(GROFF)
  tarquel_manual_text(${GROFF} ${SOURCE} text)
else()
  file(READ ${SOURCE} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
if(NOT text MATCHES "^[\t\n -~]*$")
  message(FATAL_ERROR "${SOURCE} holds a byte that is not printable ASCII")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
