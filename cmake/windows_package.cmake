# SPDX-License-Identifier: MIT
# Install rules and the ZIP of the Windows build: cpack -G ZIP in the build
# folder gives tarquel-VERSION-win64.zip, one folder holding the .exe files,
# README.txt for Windows users beside the project's README.md, LICENSE, the
# manual pages rendered to text, since Windows has no man, and the
# checker's page when TARQUEL_WEB_PAGE names it; the same bytes from every
# build of one commit (cmake/windows_zip.cmake).
install(TARGETS ${TARQUEL_PROGRAMS} RUNTIME DESTINATION .)
install(FILES README.md LICENSE DESTINATION .)
if(TARQUEL_WEB_PAGE)
  install(FILES ${TARQUEL_WEB_PAGE} DESTINATION .)
endif()

find_program(GROFF groff REQUIRED)
# The manual pages as plain ASCII text, and README.txt, with CR LF line ends
# (see windows_text.cmake).
set(TARQUEL_WINDOWS_TEXTS ${CMAKE_CURRENT_BINARY_DIR}/README.txt)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/README.txt
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows-readme.txt
          -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/README.txt -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows_text.cmake
  DEPENDS packaging/windows-readme.txt cmake/windows_text.cmake VERBATIM)
foreach(page ${TARQUEL_PROGRAMS})
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.txt
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -DGROFF=${GROFF} -DSOURCE=${CMAKE_BINARY_DIR}/man/${page}.1
            -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/man/${page}.txt -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows_text.cmake
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}.1 cmake/windows_text.cmake cmake/manual_text.cmake VERBATIM)
  list(APPEND TARQUEL_WINDOWS_TEXTS ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.txt)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${TARQUEL_WINDOWS_TEXTS})
install(FILES ${TARQUEL_WINDOWS_TEXTS} DESTINATION .)

set(CPACK_PACKAGE_NAME tarquel)
set(CPACK_PACKAGE_VENDOR "Tarquel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compiler of event files into Kivo schedule files")
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME tarquel-${PROJECT_VERSION}-win64)
find_program(TARQUEL_PYTHON python3 REQUIRED)
set(CPACK_TARQUEL_PYTHON ${TARQUEL_PYTHON})
set(CPACK_TARQUEL_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows_zip.cmake)
include(CPack)
