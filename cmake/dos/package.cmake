# SPDX-License-Identifier: MIT
# Builds the FreeDOS package TARQUEL.ZIP in BINARY_DIR, run as
#   cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DPROJECT_VERSION=... -DGROFF=...
#         -DPYTHON=... -DPAGES=... -DDOS_NAMES=... -P package.cmake
# APPINFO\TARQUEL.LSM, BIN\ with the four programs, DOC\TARQUEL\ with the
# README, the licence and the manual pages as text, SOURCE\TARQUEL\ with the
# sources of the commit as a ZIP: every name 8.3, every text ASCII with
# CR LF line ends.
set(stage ${BINARY_DIR}/package)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage}/APPINFO ${stage}/BIN ${stage}/DOC/TARQUEL ${stage}/SOURCE/TARQUEL)

# The commit's date, for the LSM.
execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%cs OUTPUT_VARIABLE TARQUEL_DATE
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the DOS package needs a git checkout")
endif()

# Writes Text to the file Name as ASCII with CR LF line ends.
function(write_dos_text Name Text)
  string(REPLACE "\r\n" "\n" Text "${Text}")
  string(REPLACE "\n" "\r\n" Text "${Text}")
  file(WRITE ${Name} "${Text}")
  file(READ ${Name} bytes HEX)
  if(bytes MATCHES "^(..)*[89a-f]")
    message(FATAL_ERROR "${Name} holds bytes that are not ASCII")
  endif()
endfunction()

foreach(template TARQUEL.LSM.in README.TXT)
  file(READ ${CMAKE_CURRENT_LIST_DIR}/${template} text)
  string(CONFIGURE "${text}" text @ONLY)
  if(template STREQUAL "README.TXT")
    write_dos_text(${stage}/DOC/TARQUEL/README.TXT "${text}")
  else()
    write_dos_text(${stage}/APPINFO/TARQUEL.LSM "${text}")
  endif()
endforeach()
file(READ ${SOURCE_DIR}/LICENSE text)
write_dos_text(${stage}/DOC/TARQUEL/LICENSE.TXT "${text}")

# The manual pages as DOS texts, from the pages the build made (with their
# version): the DOS variant of each (-rDOS=1: DOS's examples and
# errorlevels, nothing only Linux or Windows has).
include(${CMAKE_CURRENT_LIST_DIR}/../manual_text.cmake)
foreach(page dos_name IN ZIP_LISTS PAGES DOS_NAMES)
  tarquel_manual_text(${GROFF} ${BINARY_DIR}/man/${page}.1 text -rDOS=1)
  write_dos_text(${stage}/DOC/TARQUEL/${dos_name}.TXT "${text}")
  file(COPY ${BINARY_DIR}/${dos_name}.COM DESTINATION ${stage}/BIN)
endforeach()

execute_process(COMMAND git -C ${SOURCE_DIR} archive --format=zip --prefix=tarquel/ HEAD
                OUTPUT_FILE ${stage}/SOURCE/TARQUEL/SOURCES.ZIP RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "git archive failed")
endif()

file(GLOB_RECURSE entries RELATIVE ${stage} ${stage}/*)
list(SORT entries)
foreach(entry IN LISTS entries)
  get_filename_component(base ${entry} NAME)
  if(NOT base MATCHES "^[A-Z0-9_-]+(\\.[A-Z0-9_-]+)?$" OR base MATCHES "^[^.]{9}" OR base MATCHES "\\.[^.]{4}")
    message(FATAL_ERROR "${entry} is no 8.3 name")
  endif()
endforeach()
# cmake/write-zip stores each entry with the last commit's time and no
# owner, mode, access or change time, so that two builds of one commit give
# the same bytes wherever, whenever and with whatever umask they run.
execute_process(COMMAND ${PYTHON} ${SOURCE_DIR}/cmake/write-zip ${BINARY_DIR}/TARQUEL.ZIP ${stage}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the ZIP could not be written")
endif()
