# The archive format and its zlib streams are portable (native tests under the sanitizers, and
# fuzzing); the archive component works on Windows files.
add_library(archive_format STATIC
  ${CMAKE_CURRENT_LIST_DIR}/routines_ArchiveFormat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/routines_Compression.cpp)
# zlib by name: with the Windows builds' -static the static library is the one linked.
target_link_libraries(archive_format PUBLIC routines framework kestrel_options z)
if(KESTREL_WINDOWS)
  add_library(archive_component STATIC ${CMAKE_CURRENT_LIST_DIR}/cmp_TTmbrCompress.cpp)
  target_link_libraries(archive_component PUBLIC archive_format version_resource)
endif()
