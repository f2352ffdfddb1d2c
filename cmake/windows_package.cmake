# SPDX-License-Identifier: MIT
# Install rules and the ZIP of the Windows build: cpack -G ZIP in the build
# folder gives tarquel-VERSION-win64.zip, one folder holding the .exe files,
# README, LICENSE and the manual pages rendered to text, since Windows has
# no man.
install(TARGETS ${TARQUEL_PROGRAMS} RUNTIME DESTINATION .)
install(FILES README.md LICENSE DESTINATION .)

find_program(GROFF groff REQUIRED)
set(TARQUEL_MAN_TEXTS "")
foreach(page ${TARQUEL_PROGRAMS})
  # Plain text: no bold or underline by overstriking, no escape sequences.
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.txt
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    COMMAND ${GROFF} -man -Tutf8 -P-cbou ${CMAKE_CURRENT_SOURCE_DIR}/man/${page}.1 > ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.txt
    DEPENDS man/${page}.1 VERBATIM)
  list(APPEND TARQUEL_MAN_TEXTS ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.txt)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${TARQUEL_MAN_TEXTS})
install(FILES ${TARQUEL_MAN_TEXTS} DESTINATION .)

set(CPACK_PACKAGE_NAME tarquel)
set(CPACK_PACKAGE_VENDOR "Tarquel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compiler of event files into Kivo schedule files")
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME tarquel-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
