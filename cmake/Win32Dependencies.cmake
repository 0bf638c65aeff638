# Third-party libraries of the Windows build: static libraries that scripts/build-win32
# built from Debian's source packages into SAVER_WIN32_PREFIX, and the header-only ones
# whose Debian headers it linked there. The targets carry the names the Linux build uses.
if(NOT SAVER_WIN32_PREFIX)
  message(FATAL_ERROR "The Windows build is made by scripts/build-win32 (SAVER_WIN32_PREFIX is not set)")
endif()

find_package(JPEG REQUIRED)  # libjpeg-turbo: JPEG decoding
find_package(PNG REQUIRED)   # libpng and zlib: PNG output of the tools

function(saver_header_only_library target)
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${SAVER_WIN32_PREFIX}/include")
endfunction()

saver_header_only_library(nlohmann_json::nlohmann_json)  # JSON output of saverpack info
saver_header_only_library(CLI11::CLI11)                  # command-line parsing of the tools
saver_header_only_library(PkgConfig::TOMLPP)             # saver manifests
set_property(TARGET PkgConfig::TOMLPP PROPERTY INTERFACE_COMPILE_DEFINITIONS TOML_HEADER_ONLY=1)

if(SAVER_TESTS)
  find_package(GTest REQUIRED)
endif()
