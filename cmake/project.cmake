# Build-wide settings and the few helpers every component uses to declare
# tests, fuzz targets and benchmarks.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# The updater's tests and the test installer they run must agree on this.
set(DX_TEST_INSTALLER_VERSION "2.0.0.1" CACHE STRING "ProductVersion of the test installer")

option(DX_SANITIZE "Build with ASan+UBSan and build the libFuzzer targets (clang)" OFF)

if(WIN32)
  set(DX_WINDOWS ON)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(DX_WINDOWS_X64 ON)
  else()
    set(DX_WINDOWS_X86 ON)
  endif()
  add_compile_definitions(UNICODE _UNICODE NOMINMAX _WIN32_WINNT=0x0601)
  # Static runtime: the programs run under Wine and on Windows without extra DLLs.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_options(-Wall -Wextra)
else()
  set(DX_NATIVE ON)
  add_compile_options(-Wall -Wextra)
  if(DX_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    # Coverage for the fuzz targets from every library they call, not only their own files.
    add_compile_options(-fsanitize=fuzzer-no-link)
    add_link_options(-fsanitize=address,undefined)
  endif()
endif()

set(DX_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
# Includes are written from the repository root: "gallery/model/gallery_tree.h".
include_directories(${DX_SOURCE_ROOT})
enable_testing()

# libcurl, OpenSSL and minizip for the gallery's network layer (dx_curl, dx_minizip).
include(${CMAKE_CURRENT_LIST_DIR}/net_deps.cmake)

# --- Native GoogleTest ------------------------------------------------------
if(DX_NATIVE)
  find_package(GTest REQUIRED)
  find_package(Threads REQUIRED)
endif()

# dx_test(<name> SOURCES <files...> [LIBS <libs...>] [LABELS <labels...>])
# A native GoogleTest executable registered with ctest (native and sanitize).
function(dx_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT DX_NATIVE)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES LABELS "native;${ARG_LABELS}" TIMEOUT 600)
  if(DX_SANITIZE)
    # Allocation failures are reported by our code, not treated as fatal.
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "ASAN_OPTIONS=allocator_may_return_null=1")
  endif()
endfunction()

# --- Windows GoogleTest, built from the distribution's sources ---------------
if(DX_WINDOWS AND NOT TARGET gtest)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

# dx_windows_test(<name> SOURCES <files...> [LIBS <libs...>] [GUI])
# A GoogleTest executable for Windows, run under Wine by ctest through
# scripts/wine-run (the test command provides the Wine prefix and X display).
function(dx_windows_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT DX_WINDOWS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} gtest gtest_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES LABELS "wine" TIMEOUT 300)
endfunction()

# dx_fuzzer(<name> SOURCES <files...> [LIBS <libs...>] CORPUS <dir>)
# A libFuzzer target (sanitize configuration only). ctest replays the
# committed corpus through it once; scripts/fuzz.sh runs it for real.
function(dx_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT (DX_NATIVE AND DX_SANITIZE))
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} -fsanitize=fuzzer)
  get_filename_component(corpus ${ARG_CORPUS} ABSOLUTE)
  add_test(NAME ${name}_corpus COMMAND ${name} -runs=0 ${corpus})
  set_tests_properties(${name}_corpus PROPERTIES LABELS "fuzz-corpus" TIMEOUT 600)
  set_property(GLOBAL APPEND PROPERTY DX_FUZZERS "${name}=${corpus}")
endfunction()

# dx_benchmark(<name> SOURCES <files...> [LIBS <libs...>])
# A Google Benchmark executable (native configuration only, not a test);
# scripts/bench.sh runs it and keeps its output under out/bench/.
function(dx_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT DX_NATIVE OR DX_SANITIZE)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY DX_BENCHMARKS ${name})
endfunction()

# dx_windows_program(<name> SOURCES <files and .rc> [LIBS <libs...>])
# A Unicode GUI program (wWinMain).
function(dx_windows_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} WIN32 ${ARG_SOURCES})
  target_link_options(${name} PRIVATE -municode)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# Windows programs, tools and tests land side by side in bin/, so a test or
# tool finds the programs beside its own executable (under Wine too).
if(DX_WINDOWS)
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()

# dx_icon(<output.ico> <hex colour> <letter>): a program icon drawn at build time.
function(dx_icon output colour letter)
  add_custom_command(OUTPUT ${output}
    COMMAND /usr/bin/convert -size 64x64 xc:none -fill "${colour}"
            -draw "roundrectangle 2,2 61,61 12,12" -fill white -font DejaVu-Sans-Bold
            -pointsize 40 -gravity center -annotate +0+2 "${letter}"
            -define icon:auto-resize=48,32,16 ${output}
    VERBATIM)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/version_resource.cmake)
