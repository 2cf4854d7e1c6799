# The build's stored formats (self-extractor trailer, remote file list): portable, with native
# tests under the sanitizers and fuzzing.
add_library(build_formats STATIC ${CMAKE_CURRENT_LIST_DIR}/routines_BuildFormats.cpp)
target_link_libraries(build_formats PUBLIC translator framework kestrel_options)
