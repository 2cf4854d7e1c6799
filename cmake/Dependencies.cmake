# Libraries the build links. Debian ships zlib and GoogleTest for every target;
# scripts/bootstrap cross-builds libjpeg-turbo and libmpg123 into a cache outside
# the checkout, keyed by version and architecture.

if(KESTREL_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  include(GoogleTest)
endif()

if(DEFINED ENV{KESTREL_DEPS_CACHE})
  set(KESTREL_DEPS_CACHE "$ENV{KESTREL_DEPS_CACHE}" CACHE PATH "Where bootstrap keeps cross-built libraries")
else()
  set(KESTREL_DEPS_CACHE "/var/cache/kestrel-deps" CACHE PATH "Where bootstrap keeps cross-built libraries")
endif()

# kestrel_cached_library(<target> <package> <library-file>)
# Imports a library that bootstrap installed under
# KESTREL_DEPS_CACHE/<package>-<version>-<arch> (the newest version there).
function(kestrel_cached_library target package libfile)
  if(NOT KESTREL_WINDOWS)
    return()
  endif()
  file(GLOB candidates LIST_DIRECTORIES true ${KESTREL_DEPS_CACHE}/${package}-*-${CMAKE_SYSTEM_PROCESSOR})
  list(SORT candidates COMPARE NATURAL ORDER DESCENDING)
  foreach(prefix IN LISTS candidates)
    if(EXISTS ${prefix}/lib/${libfile})
      add_library(${target} STATIC IMPORTED GLOBAL)
      set_target_properties(${target} PROPERTIES
        IMPORTED_LOCATION ${prefix}/lib/${libfile}
        INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include)
      message(STATUS "${target}: ${prefix}")
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${package} for ${CMAKE_SYSTEM_PROCESSOR} is not in ${KESTREL_DEPS_CACHE}: run scripts/bootstrap")
endfunction()

kestrel_cached_library(kestrel::jpeg libjpeg-turbo libjpeg.a)
kestrel_cached_library(kestrel::mpg123 mpg123 libmpg123.a)
if(TARGET kestrel::mpg123)
  # libmpg123's Windows path helpers come from the shell's light-weight utility library.
  set_property(TARGET kestrel::mpg123 APPEND PROPERTY INTERFACE_LINK_LIBRARIES shlwapi)
endif()

# The native build decodes JPEG with the host's libjpeg-turbo (Debian libjpeg62-turbo-dev).
if(NOT KESTREL_WINDOWS)
  find_package(JPEG REQUIRED)
  add_library(kestrel_host_jpeg INTERFACE)
  target_link_libraries(kestrel_host_jpeg INTERFACE JPEG::JPEG)
  add_library(kestrel::jpeg ALIAS kestrel_host_jpeg)
endif()
