# libcurl over OpenSSL and zlib's minizip as two targets, dx_curl and dx_minizip, for the
# gallery's network and zip layer. Natively: the distribution's -dev packages. For 64-bit
# Windows: static builds from the distribution's source packages, made (once per version and
# toolchain, cached outside the tree) by scripts/deps/build_windows_deps.sh.

if(DX_NATIVE)
  find_package(CURL REQUIRED)
  find_package(OpenSSL REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
  add_library(dx_curl INTERFACE)
  target_link_libraries(dx_curl INTERFACE CURL::libcurl)
  add_library(dx_minizip INTERFACE)
  # Headers are included as <minizip/unzip.h>.
  find_package(ZLIB REQUIRED)
  target_link_libraries(dx_minizip INTERFACE PkgConfig::MINIZIP ZLIB::ZLIB)
elseif(DX_WINDOWS_X64)
  execute_process(
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../scripts/deps/build_windows_deps.sh
    OUTPUT_VARIABLE DX_DEPS_PREFIX
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE deps_result)
  if(NOT deps_result EQUAL 0 OR NOT EXISTS "${DX_DEPS_PREFIX}/lib/libcurl.a")
    message(FATAL_ERROR "The Windows libraries could not be built (scripts/deps/build_windows_deps.sh)")
  endif()
  find_library(DX_MINGW_ZLIB NAMES libz.a z REQUIRED)
  add_library(dx_curl INTERFACE)
  target_include_directories(dx_curl INTERFACE ${DX_DEPS_PREFIX}/include)
  target_compile_definitions(dx_curl INTERFACE CURL_STATICLIB)
  target_link_libraries(dx_curl INTERFACE
    ${DX_DEPS_PREFIX}/lib/libcurl.a ${DX_DEPS_PREFIX}/lib/libssl.a
    ${DX_DEPS_PREFIX}/lib/libcrypto.a ${DX_MINGW_ZLIB}
    ws2_32 crypt32 bcrypt advapi32 user32)
  add_library(dx_minizip INTERFACE)
  target_include_directories(dx_minizip INTERFACE ${DX_DEPS_PREFIX}/include)
  target_link_libraries(dx_minizip INTERFACE ${DX_DEPS_PREFIX}/lib/libminizip.a ${DX_MINGW_ZLIB})
endif()
