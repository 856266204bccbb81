# Installs the build tree BUILD_DIR into a scratch prefix, then configures,
# builds and runs the consumer project CONSUMER_SOURCE against it, and runs
# the installed tolvipinyin. Run with cmake -P; fails on the first error.
foreach(variable BUILD_DIR CONSUMER_SOURCE SCRATCH GENERATOR CXX_COMPILER)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "consumer_test.cmake needs -D${variable}=...")
  endif()
endforeach()

set(prefix ${SCRATCH}/prefix)
file(REMOVE_RECURSE ${SCRATCH})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT code EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${code}): ${command}\n${out}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(file include/tolvi/pinyin.h bin/tolvipinyin)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "the installed tree lacks ${file}")
  endif()
endforeach()

run(${CMAKE_COMMAND} -S ${CONSUMER_SOURCE} -B ${SCRATCH}/build -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}"
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON)
run(${CMAKE_COMMAND} --build ${SCRATCH}/build)
run(${SCRATCH}/build/consumer ${SCRATCH}/dictionary)
if(NOT run_output MATCHES "dictionary folder: ${prefix}/share/tolvipinyin")
  message(FATAL_ERROR "the package names no dictionary folder under the prefix:\n${run_output}")
endif()

# The installed command finds its dictionary in <prefix>/share/tolvipinyin
# when the tree ships one.
run(${prefix}/bin/tolvipinyin --version)
if(EXISTS ${prefix}/share/tolvipinyin/Char.lib)
  file(WRITE ${SCRATCH}/in.txt "中国\n")
  run(${prefix}/bin/tolvipinyin ${SCRATCH}/in.txt)
  if(NOT run_output MATCHES "^zh")
    message(FATAL_ERROR "the installed tolvipinyin gave: ${run_output}")
  endif()
endif()
message(STATUS "installed package and consumer: ok")
