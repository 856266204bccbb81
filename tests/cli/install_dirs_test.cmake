# Configures SOURCE_DIR afresh with a custom CMAKE_INSTALL_BINDIR and
# CMAKE_INSTALL_DATADIR, builds and installs it into a scratch prefix, moves
# the installed tree elsewhere, and then uses only what was installed: the
# commands must find the shipped dictionary where that layout put it, and the
# CMake package must name that folder. Run with cmake -P; fails on the first
# error. Also the pkg-config file, when pkg-config is at hand.
foreach(variable SOURCE_DIR CONSUMER_SOURCE SCRATCH GENERATOR CXX_COMPILER)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "install_dirs_test.cmake needs -D${variable}=...")
  endif()
endforeach()

set(bindir libexec/tolvi)
set(datadir lib/tolvi-data)
file(REMOVE_RECURSE ${SCRATCH})

# Runs a command with TOLVIPINYIN_DICT unset, so that only the installed
# layout can lead the commands to a dictionary; its output is `run_output`.
function(run)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=TOLVIPINYIN_DICT ${ARGN}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT code EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${code}): ${command}\n${out}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

function(expect_output pattern what)
  if(NOT run_output MATCHES "${pattern}")
    message(FATAL_ERROR "${what}; the output was:\n${run_output}")
  endif()
endfunction()

# Only what the install needs: no tests, benchmarks or Python module.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${SCRATCH}/build -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=Release
    -DTOLVI_BUILD_TESTS=OFF -DTOLVI_BUILD_BENCH=OFF -DTOLVI_BUILD_PYTHON=OFF
    -DTOLVI_BUILD_FUZZ=OFF
    -DCMAKE_INSTALL_BINDIR=${bindir} -DCMAKE_INSTALL_DATADIR=${datadir})
run(${CMAKE_COMMAND} --build ${SCRATCH}/build)
run(${CMAKE_COMMAND} --install ${SCRATCH}/build --prefix ${SCRATCH}/staged)

# The program looks for its dictionary relative to its own folder, so the
# tree works wherever it is moved.
set(prefix ${SCRATCH}/moved)
file(RENAME ${SCRATCH}/staged ${prefix})
file(REMOVE_RECURSE ${SCRATCH}/build)
foreach(file ${bindir}/tolvipinyin ${bindir}/tolvi-dict ${datadir}/tolvipinyin/Char.lib
             ${datadir}/tolvipinyin/numbers/Char.lib)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "the installed tree lacks ${file}")
  endif()
endforeach()
foreach(default bin share)
  if(EXISTS ${prefix}/${default})
    message(FATAL_ERROR "the install wrote ${default}/ although the layout names other folders")
  endif()
endforeach()

set(tolvipinyin ${prefix}/${bindir}/tolvipinyin)
set(tolvi_dict ${prefix}/${bindir}/tolvi-dict)
file(WRITE ${SCRATCH}/in.txt "中国\n")
run(${tolvipinyin} ${SCRATCH}/in.txt)
expect_output("^zhōngguó" "the installed tolvipinyin did not convert with the shipped dictionary")
run(${tolvipinyin} -n numbers ${SCRATCH}/in.txt)
expect_output("^zhong1guo2" "-n numbers did not find the notation folder of the installed dictionary")
run(${tolvipinyin} --help)
expect_output("<program folder>/\\.\\./\\.\\./${datadir}/tolvipinyin"
              "--help does not name the configured dictionary folder")

run(${tolvi_dict} check ${prefix}/${datadir}/tolvipinyin)
run(${tolvi_dict} check ${prefix}/${datadir}/tolvipinyin/numbers)
expect_output("syllables in numbers" "the installed numbers folder is not checked in its notation")
# A build of user words takes the installed dictionary as its base by default.
file(WRITE ${SCRATCH}/words.txt "中国 zhòng guó\n")
run(${tolvi_dict} build --words ${SCRATCH}/words.txt --out ${SCRATCH}/layered)
run(${tolvipinyin} -d ${SCRATCH}/layered ${SCRATCH}/in.txt)
expect_output("^zhòngguó" "the layered folder over the installed dictionary does not convert")

run(${CMAKE_COMMAND} -S ${CONSUMER_SOURCE} -B ${SCRATCH}/consumer -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON)
run(${CMAKE_COMMAND} --build ${SCRATCH}/consumer)
run(${SCRATCH}/consumer/consumer ${SCRATCH}/dictionary)
expect_output("dictionary folder: ${prefix}/${datadir}/tolvipinyin"
              "the package names another dictionary folder than the layout's")
# The pkg-config file, read from the moved tree, leads a build without CMake
# to the headers, the library and the dictionary.
set(pc_file ${prefix}/lib/pkgconfig/tolvipinyin.pc)
if(NOT EXISTS ${pc_file})
  message(FATAL_ERROR "the installed tree lacks lib/pkgconfig/tolvipinyin.pc")
endif()
find_program(PKG_CONFIG NAMES pkg-config pkgconf)
if(PKG_CONFIG)
  set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
  run(${PKG_CONFIG} --variable=dictdir tolvipinyin)
  string(STRIP "${run_output}" dictdir)
  if(NOT EXISTS ${dictdir}/Char.lib)
    message(FATAL_ERROR "pkg-config names the dictionary folder ${dictdir}, which has no Char.lib")
  endif()
  run(${PKG_CONFIG} --cflags --libs tolvipinyin)
  string(STRIP "${run_output}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  run(${CXX_COMPILER} -std=c++20 ${CONSUMER_SOURCE}/main.cpp
      "-DTOLVI_DICTIONARY_DIR=\"${dictdir}\"" ${flags} -o ${SCRATCH}/pc-consumer)
  run(${SCRATCH}/pc-consumer ${SCRATCH}/pc-dictionary)
  expect_output("consumer: ok" "the consumer built with pkg-config's flags failed")
else()
  message(STATUS "no pkg-config here: only the presence of tolvipinyin.pc was checked")
endif()
message(STATUS "install with custom BINDIR and DATADIR: ok")
