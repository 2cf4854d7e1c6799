# The translator's language texts: portable (native tests under the sanitizers); a language's
# font exists on Windows builds only.
add_library(translator STATIC ${CMAKE_CURRENT_LIST_DIR}/cmp_TTranslator.cpp)
target_link_libraries(translator PUBLIC routines framework kestrel_options)
