# SPDX-License-Identifier: MIT
# Read by cpack when it runs. CPack dates every member of the package to
# SOURCE_DATE_EPOCH when that is set; when it is not, the date of the last
# commit is taken, so that two builds of one commit give the same bytes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  find_program(TARQUEL_GIT git)
  if(TARQUEL_GIT)
    execute_process(COMMAND ${TARQUEL_GIT} -C ${CPACK_TARQUEL_SOURCE_DIR} log -1 --format=%ct
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed AND epoch MATCHES "^[0-9]+$")
      set(ENV{SOURCE_DATE_EPOCH} ${epoch})
    endif()
  endif()
  if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    message(WARNING "no SOURCE_DATE_EPOCH and no commit date: the package carries today's time stamps")
  endif()
endif()
