# SPDX-License-Identifier: MIT
# Toolchain of the browser build: finds the Emscripten toolchain file beside
# the em++ on the PATH (or under $EMSCRIPTEN) and uses it.
find_program(TARQUEL_EMXX em++)
set(hints "$ENV{EMSCRIPTEN}")
if(TARQUEL_EMXX)
  get_filename_component(folder "${TARQUEL_EMXX}" DIRECTORY)
  get_filename_component(real "${TARQUEL_EMXX}" REALPATH)
  get_filename_component(real_folder "${real}" DIRECTORY)
  list(APPEND hints "${folder}" "${real_folder}")
endif()
find_file(TARQUEL_EMSCRIPTEN_TOOLCHAIN cmake/Modules/Platform/Emscripten.cmake
  HINTS ${hints} PATHS /usr/share/emscripten /usr/lib/emscripten NO_DEFAULT_PATH)
if(NOT TARQUEL_EMSCRIPTEN_TOOLCHAIN)
  message(FATAL_ERROR "no Emscripten toolchain found: install emscripten (apt-get install emscripten) or set EMSCRIPTEN")
endif()
include("${TARQUEL_EMSCRIPTEN_TOOLCHAIN}")

# Debian's emcc runs its optimiser under Node, which finds its modules
# (acorn) only through NODE_PATH; every compile and link gets it.
foreach(folder IN ITEMS /usr/share/nodejs /usr/lib/nodejs)
  if(NOT TARQUEL_NODE_MODULES AND EXISTS "${folder}/acorn")
    set(TARQUEL_NODE_MODULES "${folder}")
  endif()
endforeach()
if(TARQUEL_NODE_MODULES)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${TARQUEL_NODE_MODULES}")
  set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${TARQUEL_NODE_MODULES}")
endif()
