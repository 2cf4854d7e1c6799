# The net install location: downloads over FTP and HTTP through WinInet, which it loads by name
# at run time (so nothing links against it).
if(KESTREL_WINDOWS)
  add_library(net_location STATIC ${CMAKE_CURRENT_LIST_DIR}/cmp_TNetInstallLocation.cpp)
  target_link_libraries(net_location PUBLIC routines framework kestrel_options)
endif()
