# SPDX-License-Identifier: MIT
# The DOS build (the toolchain file i386-dos.cmake): each program as an 8.3
# .COM with the start-up and runtime files, the tests run in DOSBox, and the
# FreeDOS package.
set(TARQUEL_DOS_NAMES TARQUEL TQSHOW TQCHECK TQEDIT)
find_program(TARQUEL_OBJCOPY NAMES objcopy llvm-objcopy REQUIRED)
# A program is one segment (com.ld, start.cpp) or, where its code and data
# do not fit in one, a code segment and a data segment (com_split.ld,
# start_split.cpp).
foreach(layout IN ITEMS start start_split)
  add_library(tarquel_dos_${layout} OBJECT ${CMAKE_CURRENT_LIST_DIR}/${layout}.cpp ${CMAKE_CURRENT_LIST_DIR}/runtime.cpp)
  target_link_libraries(tarquel_dos_${layout} PRIVATE tarquel_base tarquel_program_code)
endforeach()

# Makes TARGET the program NAME.COM, with a link map NAME.MAP beside it; with
# SPLIT, its data has a segment of its own, and with TRIM as well, that
# segment ends where its stack starts, so that the program gives DOS back
# all it does not use before it runs another.
function(tarquel_dos_com TARGET NAME)
  if("SPLIT" IN_LIST ARGN)
    set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/com_split.ld)
    target_link_libraries(${TARGET} PRIVATE tarquel_dos_start_split)
    # The code's and the data's offsets overlap; the script's assertions
    # check what the linker's overlap checks would. ld.lld's binary output
    # places each section at its address, not at its load address, so the
    # program is linked as ELF and objcopy writes the file by the load
    # addresses.
    target_link_options(${TARGET} PRIVATE -Wl,-T,${script} -Wl,--no-check-sections)
    if("TRIM" IN_LIST ARGN)
      target_link_options(${TARGET} PRIVATE -Wl,--defsym=TrimData=1)
    endif()
    set_target_properties(${TARGET} PROPERTIES SUFFIX .ELF)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${NAME}.COM
                       COMMAND ${TARQUEL_OBJCOPY} -O binary $<TARGET_FILE:${TARGET}> ${CMAKE_BINARY_DIR}/${NAME}.COM
                       DEPENDS ${TARGET} VERBATIM)
    add_custom_target(${TARGET}-com ALL DEPENDS ${CMAKE_BINARY_DIR}/${NAME}.COM)
    set_property(GLOBAL APPEND PROPERTY TARQUEL_DOS_FILE_TARGETS ${TARGET}-com)
  else()
    set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/com.ld)
    target_link_libraries(${TARGET} PRIVATE tarquel_dos_start)
    target_link_options(${TARGET} PRIVATE -Wl,-T,${script} -Wl,--oformat=binary)
    set_target_properties(${TARGET} PROPERTIES SUFFIX .COM)
    set_property(GLOBAL APPEND PROPERTY TARQUEL_DOS_FILE_TARGETS ${TARGET})
  endif()
  set_target_properties(${TARGET} PROPERTIES OUTPUT_NAME ${NAME} LINK_DEPENDS ${script})
  target_link_options(${TARGET} PRIVATE -Wl,-Map=${CMAKE_BINARY_DIR}/${NAME}.MAP)
endfunction()

# TQCHECK's own entry takes /P and pages the report at the screen.
set_property(TARGET tarquel-check PROPERTY SOURCES ${PROJECT_SOURCE_DIR}/checker/main_dos.cpp)
# TQEDIT runs TARQUEL.COM for the compile (editor/compile_dos.cpp), so the
# compiler's run, which this object's RunTarquel stands for, stays out of it.
target_sources(tarquel-edit PRIVATE ${PROJECT_SOURCE_DIR}/editor/compile_dos.cpp)
# TQSHOW's, its help and switches in DOS's words.
set_property(TARGET tarquel-show PROPERTY SOURCES ${PROJECT_SOURCE_DIR}/viewer/main_dos.cpp)
# TQCHECK, with the fixer, and TQEDIT, with the checker and the compiler,
# need the two segments; the others fit in one.
foreach(program dos_name IN ZIP_LISTS TARQUEL_PROGRAMS TARQUEL_DOS_NAMES)
  if(dos_name STREQUAL "TQCHECK")
    tarquel_dos_com(${program} ${dos_name} SPLIT)
  elseif(dos_name STREQUAL "TQEDIT")
    tarquel_dos_com(${program} ${dos_name} SPLIT TRIM)
  else()
    tarquel_dos_com(${program} ${dos_name})
  endif()
endforeach()
# The targets that write the programs' .COM files.
get_property(TARQUEL_DOS_FILES GLOBAL PROPERTY TARQUEL_DOS_FILE_TARGETS)

if(TARQUEL_TESTS)
  # The unit tests that run in DOSBox, on the text routines, the line check,
  # the codec and the DOS side of the system layer.
  add_executable(dos_units tests/dos/dos_units.cpp)
  tarquel_dos_com(dos_units DOS_UNIT)
  target_link_libraries(dos_units PRIVATE tarquel_schedule_core tarquel_system tarquel_library_hooks tarquel_program_code)
endif()

if(TARQUEL_TESTS)
  # TQEDIT's editor in the tests, driven by files of the test's making.
  add_executable(dos_test_editor tests/dos/test_editor.cpp)
  tarquel_dos_com(dos_test_editor TESTEDIT)
  target_link_libraries(dos_test_editor PRIVATE tarquel_system tarquel_library_hooks tarquel_program_code)
endif()

if(TARQUEL_TESTS)
  # The launcher of the DOS tests: standard error to a file, one DOS call
  # failed. It has its own start-up, which gives memory back for the program.
  add_executable(dos_launch tests/dos/launch.cpp ${CMAKE_CURRENT_LIST_DIR}/runtime.cpp)
  set_target_properties(dos_launch PROPERTIES OUTPUT_NAME LAUNCH SUFFIX .COM
                                              LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/com.ld)
  target_link_options(dos_launch PRIVATE -Wl,-T,${CMAKE_CURRENT_LIST_DIR}/com.ld -Wl,--oformat=binary
                      -Wl,-Map=${CMAKE_BINARY_DIR}/LAUNCH.MAP)
  target_link_libraries(dos_launch PRIVATE tarquel_system tarquel_library_hooks tarquel_program_code)
  # Its hook keeps its settings in variables that only the hook's assembly
  # reads, which a link-time optimisation would take for unused.
  target_compile_options(dos_launch PRIVATE -fno-lto)
endif()

if(TARQUEL_TESTS)
  # The Linux build of the same sources, which the end-to-end table compares
  # with.
  include(ExternalProject)
  ExternalProject_Add(tarquel_host
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/host
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DTARQUEL_TESTS=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build . --target ${TARQUEL_PROGRAMS}
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
  add_custom_target(dos_test_programs ALL DEPENDS tarquel_host dos_units dos_launch dos_test_editor ${TARQUEL_DOS_FILES})

  enable_testing()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(runner ${CMAKE_CURRENT_LIST_DIR}/dosbox-run)
  set(driver ${PROJECT_SOURCE_DIR}/tests/dos/dos_test.py)
  add_test(NAME Dos.Units COMMAND Python3::Interpreter ${driver} units ${CMAKE_BINARY_DIR} ${runner})
  add_test(NAME Dos.EndToEnd COMMAND Python3::Interpreter ${driver} end-to-end ${CMAKE_BINARY_DIR} ${runner}
                                     ${CMAKE_BINARY_DIR}/host)
  add_test(NAME Dos.Pager COMMAND Python3::Interpreter ${driver} pager ${CMAKE_BINARY_DIR} ${runner}
                                 ${CMAKE_BINARY_DIR}/host)
  add_test(NAME Dos.Faults COMMAND Python3::Interpreter ${driver} faults ${CMAKE_BINARY_DIR} ${runner})
  add_test(NAME Dos.Edit COMMAND Python3::Interpreter ${driver} edit ${CMAKE_BINARY_DIR} ${runner}
                                ${CMAKE_BINARY_DIR}/host)
  # The manual pages' DOS examples, run in DOSBox as they are shown.
  add_test(NAME Dos.ManualExamples COMMAND Python3::Interpreter ${driver} manual-examples ${CMAKE_BINARY_DIR} ${runner})
  # The package's DOC texts, built by the dos_package target below.
  add_test(NAME Dos.Texts COMMAND Python3::Interpreter ${driver} texts ${CMAKE_BINARY_DIR} ${runner})
  # Skipped, with the reason, where no small drive can be mounted.
  add_test(NAME Dos.FullDisk COMMAND Python3::Interpreter ${driver} full-disk ${CMAKE_BINARY_DIR} ${runner})
  set_tests_properties(Dos.FullDisk PROPERTIES SKIP_RETURN_CODE 77)
endif()

# The FreeDOS package TARQUEL.ZIP: cmake --build --preset dos --target dos_package
find_program(GROFF groff REQUIRED)
find_program(TARQUEL_PYTHON python3 REQUIRED)
add_custom_target(dos_package
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBINARY_DIR=${CMAKE_BINARY_DIR}
          -DPROJECT_VERSION=${PROJECT_VERSION} -DGROFF=${GROFF} -DPYTHON=${TARQUEL_PYTHON} "-DPAGES=${TARQUEL_PROGRAMS}"
          "-DDOS_NAMES=${TARQUEL_DOS_NAMES}" -P ${CMAKE_CURRENT_LIST_DIR}/package.cmake
  DEPENDS ${TARQUEL_DOS_FILES}
  BYPRODUCTS ${CMAKE_BINARY_DIR}/TARQUEL.ZIP
  COMMENT "Building the FreeDOS package TARQUEL.ZIP"
  VERBATIM)
