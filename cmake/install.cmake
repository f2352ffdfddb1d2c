# SPDX-License-Identifier: MIT
# Install rules of the Linux build, included from the top CMakeLists.txt:
# the programs to bin/, their manual pages, compressed, to share/man/man1/
# and their bash completion to bash-completion's folder. The
# Debian package (debian/) installs through these rules.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
find_program(GZIP gzip REQUIRED)

set(TARQUEL_MAN_PAGES "")
foreach(program IN LISTS TARQUEL_PROGRAMS)
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # A stripped install (cmake --install --strip) also drops the compiler's
    # .comment and .note sections, as dh_strip does.
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${program}>\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
  endif()
  # gzip -9n: no name and no time stamp in the compressed page.
  set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1.gz)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    COMMAND ${GZIP} -9n -c ${CMAKE_BINARY_DIR}/man/${program}.1 > ${page}
    DEPENDS ${CMAKE_BINARY_DIR}/man/${program}.1 VERBATIM)
  list(APPEND TARQUEL_MAN_PAGES ${page})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${TARQUEL_MAN_PAGES})
install(FILES ${TARQUEL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# One bash completion file serves all the programs: it is installed as
# tarquel, with a symbolic link to it for each other program, since
# bash-completion loads a completion by the name of the program being
# completed. The folder is the one bash-completion's pkg-config file names
# (completionsdir), under this install's prefix; without pkg-config or
# bash-completion, share/bash-completion/completions, which is the same.
set(TARQUEL_COMPLETIONS_DIR ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
  execute_process(COMMAND ${PKG_CONFIG} --define-variable=prefix=${CMAKE_INSTALL_PREFIX} --variable=completionsdir
                          bash-completion
                  OUTPUT_VARIABLE completions OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND completions MATCHES "^${CMAKE_INSTALL_PREFIX}/(.+)$")
    set(TARQUEL_COMPLETIONS_DIR ${CMAKE_MATCH_1})
  endif()
endif()
install(FILES packaging/bash-completion/tarquel DESTINATION ${TARQUEL_COMPLETIONS_DIR})
foreach(program IN LISTS TARQUEL_PROGRAMS)
  if(NOT program STREQUAL "tarquel")
    install(CODE "file(CREATE_LINK tarquel \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TARQUEL_COMPLETIONS_DIR}/${program}\"
      SYMBOLIC)
    message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TARQUEL_COMPLETIONS_DIR}/${program} -> tarquel\")")
  endif()
endforeach()

# The event file in vim (filetype, syntax, :make through tarquel-check) and
# nano, where Debian's vim and nano look for them.
foreach(kind IN ITEMS ftdetect ftplugin syntax compiler)
  install(FILES packaging/vim/${kind}/tarquel.vim DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/vim/vimfiles/${kind})
endforeach()
install(FILES packaging/nano/tarquel.nanorc DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/nano)

# The checker's web page, when a build of it is named (it is built apart,
# with emscripten: see web/).
if(TARQUEL_WEB_PAGE)
  install(FILES ${TARQUEL_WEB_PAGE} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/tarquel)
endif()
