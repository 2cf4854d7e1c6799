# The setup window's backdrop and banner: painted controls, so Windows builds only.
if(KESTREL_WINDOWS)
  add_library(backdrop STATIC
    ${CMAKE_CURRENT_LIST_DIR}/cmp_TBackDrop.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cmp_Rotate3DLabel.cpp)
  target_link_libraries(backdrop PUBLIC framework kestrel_options)
endif()
