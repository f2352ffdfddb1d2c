# SPDX-License-Identifier: MIT
# Run by cpack after it wrote the ZIP: writes it again with cmake/write-zip,
# which stores no owner, mode or time but the last commit's, so that two
# builds of one commit give the same bytes.
foreach(zip IN LISTS CPACK_PACKAGE_FILES)
  set(unpacked ${zip}.unpacked)
  file(REMOVE_RECURSE ${unpacked})
  file(ARCHIVE_EXTRACT INPUT ${zip} DESTINATION ${unpacked})
  execute_process(COMMAND ${CPACK_TARQUEL_PYTHON} ${CPACK_TARQUEL_SOURCE_DIR}/cmake/write-zip ${zip} ${unpacked}
                  RESULT_VARIABLE failed)
  file(REMOVE_RECURSE ${unpacked})
  if(failed)
    message(FATAL_ERROR "${zip} could not be written again")
  endif()
endforeach()
