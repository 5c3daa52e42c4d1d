# Helpers shared by every folder of the build.

# Adds each immediate sub-folder of DIR that has a CMakeLists.txt, in name order.
function(vortigan_add_subdirs dir)
  file(GLOB _children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir}
       ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT _children)
  foreach(_c IN LISTS _children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${_c}/CMakeLists.txt)
      add_subdirectory(${dir}/${_c})
    endif()
  endforeach()
endfunction()

# vortigan_library(NAME [DEPS ...])
# A static library of every .cpp below the calling folder; headers are included
# from src/ as "lib/quarnel/...", "effect/disto/..." and so on.
function(vortigan_library name)
  cmake_parse_arguments(A "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(_ex IN LISTS A_EXCLUDE)
    list(FILTER _srcs EXCLUDE REGEX "${_ex}")
  endforeach()
  if(_srcs)
    add_library(${name} STATIC ${_srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    if(A_DEPS)
      target_link_libraries(${name} PUBLIC ${A_DEPS})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    if(A_DEPS)
      target_link_libraries(${name} INTERFACE ${A_DEPS})
    endif()
  endif()
endfunction()

# vortigan_gtest_pch(): the target that precompiles GoogleTest and GoogleMock once, with the
# test programs' flags, for every test program to reuse. The paths and names a program defines
# for itself (-D...) do not matter to these headers; what does must be the same: the compiler's
# own options and position-independent code as an executable's (-fPIE, not a library's -fPIC,
# or the compiler refuses the header). There is none for C: a suite's C file compiles without.
function(vortigan_gtest_pch)
  if(TARGET vortigan_gtest_pch)
    return()
  endif()
  set(_anchor ${CMAKE_BINARY_DIR}/gtest_pch/anchor.cpp)
  file(CONFIGURE OUTPUT ${_anchor} CONTENT "// Compiled only for the precompiled header of the test programs.\n")
  add_library(vortigan_gtest_pch OBJECT ${_anchor})
  target_include_directories(vortigan_gtest_pch PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(vortigan_gtest_pch PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(vortigan_gtest_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  set_target_properties(vortigan_gtest_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF UNITY_BUILD OFF)
  target_compile_options(vortigan_gtest_pch PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE} ${VORTIGAN_TEST_OPTIMIZE}
                         ${VORTIGAN_TEST_NO_FUZZ})
endfunction()

# In a fuzz build (-DVORTIGAN_FUZZ=ON) the test programs' own files (and their precompiled header)
# are not instrumented for the fuzzer: no fuzz target links them, nothing reads their coverage,
# and the instrumentation is a fifth of their compile time. The libraries they test keep it.
set(VORTIGAN_TEST_NO_FUZZ "")
if(VORTIGAN_FUZZ)
  set(VORTIGAN_TEST_NO_FUZZ -fno-sanitize=fuzzer-no-link)
endif()

# vortigan_test(NAME LIBS ... [SERIAL test ...])
# One GoogleTest executable of every .cpp in the calling folder. SERIAL names its tests that
# measure how processes share the machine's time, and so run with no other test beside them.
function(vortigan_test name)
  cmake_parse_arguments(A "" "" "LIBS;SOURCES;SERIAL" ${ARGN})
  if(A_SOURCES)
    set(_srcs ${A_SOURCES})
  else()
    file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT _srcs)
    # A suite being written (its CMakeLists.txt came first): skipped until it has sources.
    message(WARNING "${name}: no test sources yet, not built")
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # GoogleTest and GoogleMock are most of a test file's compile time: parsed once for every
  # test program (see vortigan_gtest_pch). Test files keep their own file-local helpers, so
  # they compile one by one in a unity build.
  # Without it (-DVORTIGAN_TEST_PCH=OFF, as scripts/test.sh builds), each test file compiles
  # alone, which proves it includes what it uses.
  if(VORTIGAN_TEST_PCH)
    vortigan_gtest_pch()
    target_precompile_headers(${name} REUSE_FROM vortigan_gtest_pch)
  endif()
  foreach(_s IN LISTS _srcs)
    if(_s MATCHES "\\.c$")
      set_source_files_properties(${_s} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  # The test programs' own files are mostly GoogleTest's macros, whose optimising is most of their
  # compile time; the code under test keeps the build type's (VORTIGAN_TEST_OPTIMIZE, e.g. -O1).
  target_compile_options(${name} PRIVATE ${VORTIGAN_TEST_OPTIMIZE} ${VORTIGAN_TEST_NO_FUZZ})
  # Parameterised cases are listed by their names (give INSTANTIATE_TEST_SUITE_P a name
  # generator, see tests/support/CaseName.h), never by a dump of the parameter's bytes.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
  # Properties go on the discovered tests from a file read after the discovery's own: a list
  # of environment variables would not survive gtest_discover_tests(PROPERTIES ...).
  # Every test ends within 60 s; one that hangs fails there instead of holding CI.
  set(_props ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${_props}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES TIMEOUT 60\n"
    "    ENVIRONMENT \"VORTIGAN_HOME=${CMAKE_BINARY_DIR}/test-home;TZ=UTC\")\n"
    "  foreach(_t ${A_SERIAL})\n"
    "    list(FIND ${name}_TESTS \${_t} _i)\n"
    "    if(_i GREATER -1)\n"
    "      set_tests_properties(\${_t} PROPERTIES RUN_SERIAL ON)\n"
    "    endif()\n"
    "  endforeach()\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_props})
endfunction()

# vortigan_bench(NAME LIBS ...): one Google Benchmark executable of the folder's .cpp files.
function(vortigan_bench name)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${_srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# vortigan_fuzz_target(NAME SOURCES file.cpp ... [LIBS ...] CORPUS dir ... [RUNS n] [MAX_LEN n]
#                      [OPTIONS -flag=value ...])
# A fuzz target of outside bytes. The sources define LLVMFuzzerTestOneInput and no main.
# - Fuzz build (-DVORTIGAN_FUZZ=ON, clang; every library is built with -fsanitize=fuzzer-no-link):
#   a libFuzzer program, and the ctest test NAME.fuzz runs it for RUNS inputs (default 4000,
#   fixed seed) from the corpus, with libFuzzer's OPTIONS besides; what it finds goes to
#   <build>/fuzz/NAME/, never into the repo.
# - Any other build: the sources are linked with a driver that replays every file (or folder of
#   files) named on its command line, and the ctest test NAME.replay replays the corpus.
# CORPUS folders are the seeds kept in the repository (small files), relative to the calling folder.
# Run a target by hand: <build>/tests/fuzz/NAME -max_total_time=300 <build>/fuzz/NAME <corpus>
function(vortigan_fuzz_target name)
  cmake_parse_arguments(A "" "RUNS;MAX_LEN" "SOURCES;LIBS;CORPUS;OPTIONS" ${ARGN})
  if(NOT A_SOURCES)
    message(FATAL_ERROR "vortigan_fuzz_target(${name}): SOURCES missing")
  endif()
  if(NOT A_RUNS)
    set(A_RUNS 4000)
  endif()
  set(_corpus)
  foreach(_c IN LISTS A_CORPUS)
    if(IS_ABSOLUTE ${_c})
      list(APPEND _corpus ${_c})
    else()
      list(APPEND _corpus ${CMAKE_CURRENT_SOURCE_DIR}/${_c})
    endif()
  endforeach()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set(_env "VORTIGAN_HOME=${CMAKE_BINARY_DIR}/test-home;TZ=UTC")
  if(VORTIGAN_FUZZ)
    target_compile_definitions(${name} PRIVATE VORTIGAN_LIBFUZZER)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(_work ${CMAKE_BINARY_DIR}/fuzz/${name})
    file(MAKE_DIRECTORY ${_work})
    set(_opts -runs=${A_RUNS} -seed=1 -timeout=20 -rss_limit_mb=2560 -print_final_stats=1
        -artifact_prefix=${_work}/)
    if(A_MAX_LEN)
      list(APPEND _opts -max_len=${A_MAX_LEN})
    endif()
    list(APPEND _opts ${A_OPTIONS})
    add_test(NAME ${name}.fuzz COMMAND ${name} ${_opts} ${_work} ${_corpus})
    set_tests_properties(${name}.fuzz PROPERTIES LABELS fuzz TIMEOUT 60 ENVIRONMENT "${_env}")
  else()
    if(NOT TARGET vortigan_fuzz_replay)
      add_library(vortigan_fuzz_replay STATIC ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    endif()
    target_link_libraries(${name} PRIVATE vortigan_fuzz_replay)
    add_test(NAME ${name}.replay COMMAND ${name} ${_corpus})
    set_tests_properties(${name}.replay PROPERTIES LABELS fuzz TIMEOUT 60 ENVIRONMENT "${_env}")
  endif()
endfunction()

# vortigan_unity_guard(): in a unity build (-DCMAKE_UNITY_BUILD=ON, as CI builds), a source
# that would change how the files batched after it compile, compiles alone: one with a
# using-directive or using-declaration at file scope, or a macro it does not #undef. Names
# that two files of one batch both keep to themselves fail the build (redefinition); these
# would not. Called once, after every folder has joined, over every target of the tree.
function(vortigan_unity_guard)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  set(_dirs ${PROJECT_SOURCE_DIR})
  set(_alone 0)
  while(_dirs)
    list(POP_FRONT _dirs _dir)
    get_property(_subdirs DIRECTORY ${_dir} PROPERTY SUBDIRECTORIES)
    list(APPEND _dirs ${_subdirs})
    get_property(_targets DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_t IN LISTS _targets)
      get_target_property(_type ${_t} TYPE)
      get_target_property(_unity ${_t} UNITY_BUILD)
      if(_type STREQUAL "INTERFACE_LIBRARY" OR _type STREQUAL "UTILITY" OR NOT _unity)
        continue()
      endif()
      get_target_property(_srcs ${_t} SOURCES)
      foreach(_s IN LISTS _srcs)
        if(NOT _s MATCHES "\\.(c|cc|cpp|cxx)$")
          continue()
        endif()
        if(NOT IS_ABSOLUTE ${_s})
          set(_s ${_dir}/${_s})
        endif()
        if(NOT EXISTS ${_s})
          continue()
        endif()
        file(STRINGS ${_s} _using REGEX "^using[ \t]+([A-Za-z_:]+[ \t]*;|namespace[ \t])")
        file(STRINGS ${_s} _defines REGEX "^[ \t]*#[ \t]*define[ \t]+[A-Za-z_0-9]+")
        set(_leaks ${_using})
        foreach(_d IN LISTS _defines)
          string(REGEX REPLACE "^[ \t]*#[ \t]*define[ \t]+([A-Za-z_0-9]+).*" "\\1" _name "${_d}")
          file(STRINGS ${_s} _undef REGEX "^[ \t]*#[ \t]*undef[ \t]+${_name}[ \t]*$")
          if(NOT _undef)
            list(APPEND _leaks ${_name})
          endif()
        endforeach()
        if(_leaks)
          set_source_files_properties(${_s} TARGET_DIRECTORY ${_t} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
          math(EXPR _alone "${_alone} + 1")
        endif()
      endforeach()
    endforeach()
  endwhile()
  message(STATUS "Unity build: ${_alone} source(s) compiled alone (file-scope using or #define)")
endfunction()
