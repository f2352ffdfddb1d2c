# SPDX-License-Identifier: MIT
# Install rules and the Debian package (cpack -G DEB) of the Linux build,
# included from the top CMakeLists.txt.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
find_program(GZIP gzip REQUIRED)
# Compresses the file SOURCE (a full path) into build/OUTPUT the way
# Debian's policy asks (gzip -9n: no name, no time stamp) and appends the
# result to the list LIST.
function(tarquel_gzip SOURCE OUTPUT LIST)
  get_filename_component(folder ${CMAKE_CURRENT_BINARY_DIR}/${OUTPUT} DIRECTORY)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${GZIP} -9n -c ${SOURCE} > ${CMAKE_CURRENT_BINARY_DIR}/${OUTPUT}
    DEPENDS ${SOURCE} VERBATIM)
  set(${LIST} ${${LIST}} ${CMAKE_CURRENT_BINARY_DIR}/${OUTPUT} PARENT_SCOPE)
endfunction()

set(TARQUEL_MAN_PAGES "")
foreach(program IN LISTS TARQUEL_PROGRAMS)
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # A stripped install (cpack, cmake --install --strip) also drops the
    # compiler's .comment and .note sections, as dh_strip does.
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${program}>\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
  endif()
  tarquel_gzip(${CMAKE_CURRENT_SOURCE_DIR}/man/${program}.1 man/${program}.1.gz TARQUEL_MAN_PAGES)
endforeach()
# The changelog is signed by the Maintainer setting.
set(TARQUEL_MAINTAINER "Tarquel developers <tarquel@localhost>" CACHE STRING "The package's Maintainer field")
set(TARQUEL_DOCS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/copyright)
configure_file(packaging/changelog.in doc/changelog @ONLY)
tarquel_gzip(${CMAKE_CURRENT_BINARY_DIR}/doc/changelog doc/changelog.gz TARQUEL_DOCS)
add_custom_target(man_pages ALL DEPENDS ${TARQUEL_MAN_PAGES} ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz)
install(FILES ${TARQUEL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TARQUEL_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME tarquel)
# One bash completion file serves all the programs; bash-completion loads it
# under the name of the program being completed.
set(TARQUEL_COMPLETIONS ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
foreach(program IN LISTS TARQUEL_PROGRAMS)
  install(FILES packaging/bash-completion/tarquel DESTINATION ${TARQUEL_COMPLETIONS} RENAME ${program})
endforeach()
if(TARQUEL_WEB_PAGE)
  install(FILES ${TARQUEL_WEB_PAGE} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/tarquel)
endif()
# In a staged install (DESTDIR, as cpack does) the folders the rules above
# fill, and those above them up to the prefix, are made 755 whatever the
# umask that created them.
set(TARQUEL_FOLDERS ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1 ${CMAKE_INSTALL_DOCDIR}
  ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides ${TARQUEL_COMPLETIONS} ${CMAKE_INSTALL_DATAROOTDIR}/tarquel)
install(CODE "set(TARQUEL_FOLDERS \"${TARQUEL_FOLDERS}\")")
install(CODE [[
  if(DEFINED ENV{DESTDIR})
    foreach(folder IN LISTS TARQUEL_FOLDERS)
      while(NOT folder STREQUAL "" AND NOT folder STREQUAL ".")
        set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${folder}")
        if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
          file(CHMOD "${entry}" DIRECTORY_PERMISSIONS
            OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
        endif()
        get_filename_component(folder "${folder}" DIRECTORY)
      endwhile()
    endforeach()
    file(CHMOD "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}" DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
]])

# cpack -G DEB in the build directory makes a Debian package. Its bytes
# depend only on the sources: packaging/cpack_options.cmake dates every
# member of the archive to the last commit unless SOURCE_DATE_EPOCH is set.
set(CPACK_PACKAGE_NAME tarquel)
set(CPACK_PACKAGE_VENDOR "Tarquel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compiler of event files into Kivo schedule files")
set(CPACK_PACKAGE_DESCRIPTION "Tarquel reads a plain-text event file of up to ten timed events, checks every
line, and writes the 40-byte schedule file that the host program Kivo reads.
tarquel-show prints what a schedule file holds; tarquel-check reports every
fault of an event file at once, with its line and column.")
set(CPACK_PACKAGE_CONTACT "${TARQUEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARQUEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The three parts of the .deb get mode 644 whatever the umask.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/deb_member_modes.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/packaging/cpack_options.cmake)
set(CPACK_TARQUEL_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
include(CPack)
