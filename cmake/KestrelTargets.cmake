# One helper per kind of target; warnings and platform flags come from one place.

add_library(kestrel_options INTERFACE)
target_compile_options(kestrel_options INTERFACE -Wall -Wextra -Werror)
target_include_directories(kestrel_options INTERFACE ${PROJECT_SOURCE_DIR})
if(KESTREL_WINDOWS)
  # ANSI Win32 calls throughout; XP-era API surface is enough for every call we make.
  target_compile_definitions(kestrel_options INTERFACE
    WIN32_LEAN_AND_MEAN NOMINMAX STRICT _WIN32_WINNT=0x0601 WINVER=0x0601)
  target_link_options(kestrel_options INTERFACE -static -static-libgcc -static-libstdc++)
endif()
if(KESTREL_SANITIZE)
  target_compile_options(kestrel_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(kestrel_options INTERFACE -fsanitize=address,undefined)
endif()

# add_windows_program(<target> WIN32|CONSOLE SOURCES ... [RESOURCES ...] [LIBS ...] [OUTPUT_NAME n] [SUFFIX s])
function(add_windows_program target kind)
  cmake_parse_arguments(P "" "OUTPUT_NAME;SUFFIX" "SOURCES;RESOURCES;LIBS" ${ARGN})
  if(kind STREQUAL "WIN32")
    add_executable(${target} WIN32 ${P_SOURCES} ${P_RESOURCES})
  else()
    add_executable(${target} ${P_SOURCES} ${P_RESOURCES})
  endif()
  target_link_libraries(${target} PRIVATE kestrel_options ${P_LIBS})
  if(P_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${P_OUTPUT_NAME})
  endif()
  if(P_SUFFIX)
    set_target_properties(${target} PROPERTIES SUFFIX ${P_SUFFIX})
  endif()
endfunction()

# ship_without_debug_info(<target>)
# A file that users install carries no debug information: it moves to <file>.debug beside the
# built file, which names it in its debug link (.gnu_debuglink), so gdb and winedbg still find
# it from the build tree.
function(ship_without_debug_info target)
  set(file $<TARGET_FILE:${target}>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${file} ${file}.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${file}.debug ${file}
    VERBATIM)
endfunction()

# add_unit_test(<name> SOURCES ... [LIBS ...] [TIMEOUT s] [WINDOWS_VERSIONS v ...]
#               [FIXTURES f] [ONE_AT_A_TIME] [USES_DISPLAY])
# A GoogleTest program, linked with the test-support library (tests/support); on Windows
# builds it runs under the Wine bench. CTest runs
# every test case as a process of its own, in parallel; ONE_AT_A_TIME keeps the
# cases of a program that share files (e.g. in the system directory) apart, and
# USES_DISPLAY gives the bench's screen to one test at a time (with the e2e tests),
# which keeps the program's cases apart as well. Each of WINDOWS_VERSIONS (e.g. win98)
# also runs a copy of the whole program with Wine reporting that Windows version to it.
# FIXTURES names the CTest fixture the cases need (e.g. files made for the run).
function(add_unit_test name)
  cmake_parse_arguments(T "ONE_AT_A_TIME;USES_DISPLAY" "TIMEOUT"
    "SOURCES;LIBS;WINDOWS_VERSIONS;FIXTURES" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  # The discovered cases receive their properties as one flat list, so every
  # property here has exactly one value.
  set(lock "")
  if(T_USES_DISPLAY)
    set(lock RESOURCE_LOCK bench_display)
  elseif(T_ONE_AT_A_TIME)
    set(lock RESOURCE_LOCK ${name})
  endif()
  if(T_FIXTURES)
    list(LENGTH T_FIXTURES fixtureCount)
    if(fixtureCount GREATER 1)
      message(FATAL_ERROR "add_unit_test(${name}): one fixture at most")
    endif()
    list(APPEND lock FIXTURES_REQUIRED ${T_FIXTURES})
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE kestrel_options kestrel_test_main kestrel_test_support
    ${T_LIBS})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS unit ${lock})
  if(KESTREL_WINDOWS AND DEFINED KESTREL_WINE_RUN)
    foreach(version IN LISTS T_WINDOWS_VERSIONS)
      set(copy ${name}-${version}.exe)
      add_custom_command(TARGET ${name} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${name}> $<TARGET_FILE_DIR:${name}>/${copy})
      add_test(NAME ${name}-${version}
        COMMAND /usr/bin/env KESTREL_BENCH=${KESTREL_BENCH_DIR}
          ${KESTREL_WINE_RUN} --winver ${version} $<TARGET_FILE_DIR:${name}>/${copy})
      set_tests_properties(${name}-${version} PROPERTIES
        TIMEOUT ${T_TIMEOUT} LABELS "unit;${version}" ${lock})
    endforeach()
  endif()
endfunction()

# add_time_zone_run(<name> <filter>)
# Runs the cases of the add_unit_test program <name> that the GoogleTest filter names once
# more, as <name>-kolkata, with Wine's process in India's time zone (UTC+5:30, no daylight
# saving): there local time and UTC differ by a part of an hour, which a machine in UTC cannot
# show. KESTREL_UTC_OFFSET_MINUTES tells the cases that offset. A filter that names no case,
# or any failed case, fails the run.
function(add_time_zone_run name filter)
  if(KESTREL_WINDOWS AND DEFINED KESTREL_WINE_RUN)
    add_test(NAME ${name}-kolkata
      COMMAND /usr/bin/env TZ=Asia/Kolkata KESTREL_UTC_OFFSET_MINUTES=330
        KESTREL_BENCH=${KESTREL_BENCH_DIR} ${KESTREL_WINE_RUN} $<TARGET_FILE:${name}>
        --gtest_filter=${filter})
    set_tests_properties(${name}-kolkata PROPERTIES TIMEOUT 120 LABELS unit
      PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [1-9][0-9]* tests?\\."
      FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
  endif()
endfunction()

# add_e2e_test(<name> SOURCES ... [LIBS ...] [TIMEOUT s] [FIXTURES f ...] [ALONE])
# A Windows GoogleTest program that drives our programs on the bench's display.
# They share one screen, keyboard, sound sink and system directory, so they never run
# at once. FIXTURES names CTest fixtures the cases need. ALONE runs each case with no
# other test beside it, for cases that compare the whole shared registry before and after.
function(add_e2e_test name)
  cmake_parse_arguments(T "ALONE" "TIMEOUT" "SOURCES;LIBS;FIXTURES" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(more "")
  if(T_FIXTURES)
    set(more FIXTURES_REQUIRED "${T_FIXTURES}")
  endif()
  if(T_ALONE)
    list(APPEND more RUN_SERIAL TRUE)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE kestrel_options kestrel_test_main e2e_driver ${T_LIBS})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "e2e" RESOURCE_LOCK bench_display ${more})
endfunction()

# add_fuzz_target(<name> SOURCES ... [LIBS ...] [CORPUS dir ...] [SECONDS n]
#                 [SEED_FIXTURE f ...])
# A libFuzzer target on the native build; CI runs it for a bounded time over its corpus, the
# seeds in each CORPUS folder (made by the SEED_FIXTURE tests, where they are made for the run).
function(add_fuzz_target name)
  cmake_parse_arguments(F "" "SECONDS" "SOURCES;LIBS;CORPUS;SEED_FIXTURE" ${ARGN})
  if(NOT F_SECONDS)
    set(F_SECONDS 20)
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE kestrel_options ${F_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
      $<TARGET_FILE:${name}> -max_total_time=${F_SECONDS} -max_len=65536 -timeout=10
      -print_final_stats=1 ${work} ${F_CORPUS})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS "fuzz")
  if(F_SEED_FIXTURE)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${F_SEED_FIXTURE}")
  endif()
  file(MAKE_DIRECTORY ${work})
endfunction()
