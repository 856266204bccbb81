# Writes OUTPUT, a header defining TOLVI_IMAGE_SOURCE_STAMP: the first 64
# bits of the SHA-256 of SOURCES' contents (a ;-list), the sources of what a
# table image holds. Run by tools/image/CMakeLists.txt whenever one changes.
set(contents "")
foreach(source IN LISTS SOURCES)
  file(READ ${source} text)
  get_filename_component(name ${source} NAME)
  string(APPEND contents "${name}\n${text}")
endforeach()
string(SHA256 hash "${contents}")
string(SUBSTRING "${hash}" 0 16 stamp)
file(WRITE ${OUTPUT}
  "// Written by the build (tools/image/source_stamp.cmake); not a source file.\n"
  "#define TOLVI_IMAGE_SOURCE_STAMP 0x${stamp}ull\n")
