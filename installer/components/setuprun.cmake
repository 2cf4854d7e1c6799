# The pure rules of setup's run (the clean-up batch's text, the tracking key's entries and
# values): portable, tested natively under the sanitizers and under Wine.
add_library(setup_run_rules STATIC
  ${CMAKE_CURRENT_LIST_DIR}/routines_CleanupBatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/routines_TrackingKey.cpp)
target_link_libraries(setup_run_rules PUBLIC routines translator kestrel_options)
