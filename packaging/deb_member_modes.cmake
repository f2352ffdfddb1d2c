# SPDX-License-Identifier: MIT
# Run by cpack after it has written the packages (CPACK_PACKAGE_FILES). A
# .deb is an ar archive whose three members (debian-binary, control.tar.*,
# data.tar.*) CPack stores with the modes the umask gave their files; each
# member's 8-byte mode field is set to 100644 so that the bytes do not
# depend on the umask.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE ${package} size)
  file(READ ${package} magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${package} is not an ar archive")
  endif()
  set(offset 8)
  while(offset LESS size)
    # Header: name 16, time 12, owner 6, group 6, mode 8, size 10, "`\n" 2.
    file(READ ${package} member_size OFFSET ${offset} LIMIT 58)
    string(SUBSTRING "${member_size}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    math(EXPR mode_offset "${offset} + 40")
    execute_process(
      COMMAND sh -c "printf '100644  ' | dd of=\"$0\" bs=1 seek=\"$1\" conv=notrunc status=none" ${package} ${mode_offset}
      RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cannot set the member modes of ${package}")
    endif()
    # Members start on even offsets.
    math(EXPR offset "${offset} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endforeach()
