# SPDX-License-Identifier: MIT
# Gives each Windows program a version resource (VERSIONINFO, with the
# project's version from project()) and a manifest (Windows 10 and 11,
# long paths), compiled by the toolchain's windres. The description is the
# one line of the program's manual page under NAME, so it is written once.
enable_language(RC)
foreach(program IN LISTS TARQUEL_PROGRAMS)
  file(STRINGS man/${program}.1 name_line REGEX "^[a-z\\\\-]+ \\\\- ")
  string(REGEX REPLACE "^.* \\\\- " "" description "${name_line}")
  string(REPLACE "\\-" "-" description "${description}")
  if(description STREQUAL "" OR description MATCHES "[\"\\\\]")
    message(FATAL_ERROR "man/${program}.1 has no NAME line to describe ${program}.exe")
  endif()
  set(TARQUEL_RESOURCE_PROGRAM ${program})
  set(TARQUEL_RESOURCE_DESCRIPTION "${description}")
  set(TARQUEL_RESOURCE_MANIFEST ${CMAKE_BINARY_DIR}/resources/${program}.manifest)
  configure_file(cmake/windows.manifest.in ${TARQUEL_RESOURCE_MANIFEST} @ONLY)
  configure_file(cmake/windows_resource.rc.in ${CMAKE_BINARY_DIR}/resources/${program}.rc @ONLY)
  set_source_files_properties(${CMAKE_BINARY_DIR}/resources/${program}.rc PROPERTIES
    OBJECT_DEPENDS ${TARQUEL_RESOURCE_MANIFEST})
  target_sources(${program} PRIVATE ${CMAKE_BINARY_DIR}/resources/${program}.rc)
endforeach()
