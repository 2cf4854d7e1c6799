# The translator and its language texts: portable (native tests under the sanitizers); fonts,
# controls, the translated controls and the translation of components exist on Windows
# builds only (cmp_TTranslatorWindows.cpp, cmp_TLanguageFont.cpp).
add_library(translator STATIC
  ${CMAKE_CURRENT_LIST_DIR}/cmp_TLanguage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cmp_TTranslator.cpp)
target_link_libraries(translator PUBLIC routines framework kestrel_options)
if(KESTREL_WINDOWS)
  target_sources(translator PRIVATE ${CMAKE_CURRENT_LIST_DIR}/cmp_TTranslateControls.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cmp_TTranslatorWindows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cmp_TLanguageFont.cpp)
else()
  target_sources(translator PRIVATE ${CMAKE_CURRENT_LIST_DIR}/cmp_TLanguageNoFont.cpp)
endif()
