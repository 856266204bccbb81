# Assembles the folder a Windows user unzips (cmake -P, from the target
# tolvipinyin_windows_folder in CMakeLists.txt here), and zips it:
#   FOLDER   the folder to write (emptied first)
#   FILES    |-separated files to copy into it: the DLL, its manifests, the
#            commands, the dictionary files, the read-me
#   DICT_DIR the build's dictionary folder; its notation subfolders that
#            exist are copied as subfolders of FOLDER
#   ZIP      the zip file to write from FOLDER
string(REPLACE "|" ";" FILES "${FILES}")
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
foreach(file IN LISTS FILES)
  file(COPY ${file} DESTINATION ${FOLDER})
endforeach()
if(EXISTS ${FOLDER}/folder-readme.txt)
  file(RENAME ${FOLDER}/folder-readme.txt ${FOLDER}/README.txt)
endif()
foreach(notation numbers none zhuyin initials)
  if(EXISTS ${DICT_DIR}/${notation}/Char.lib)
    file(COPY ${DICT_DIR}/${notation} DESTINATION ${FOLDER})
  endif()
endforeach()
get_filename_component(parent ${FOLDER} DIRECTORY)
get_filename_component(name ${FOLDER} NAME)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${name}
                WORKING_DIRECTORY ${parent} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot write ${ZIP}")
endif()
