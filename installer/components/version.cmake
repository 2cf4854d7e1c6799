# Version resources and the overwrite decision: the version order, texts, tables, dates and
# the decision are portable (native tests under the sanitizers); reading a file's resource
# and dates needs Windows.
add_library(version_resource STATIC ${CMAKE_CURRENT_LIST_DIR}/cmp_TVersion.cpp)
target_link_libraries(version_resource PUBLIC routines framework kestrel_options)
if(KESTREL_WINDOWS)
  target_link_libraries(version_resource PUBLIC version)
endif()
