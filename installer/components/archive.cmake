# The archive format: its layout, checked reader and writer helpers are portable (native tests
# under the sanitizers, and fuzzing).
add_library(archive_format STATIC ${CMAKE_CURRENT_LIST_DIR}/routines_ArchiveFormat.cpp)
target_link_libraries(archive_format PUBLIC routines framework kestrel_options)
