# Third-party libraries, all from Debian's packages (scripts/install-deps installs them).
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/Win32Dependencies.cmake)
  return()
endif()
find_package(PkgConfig REQUIRED)
find_package(JPEG REQUIRED)                 # libjpeg-turbo: JPEG decoding
find_package(PNG REQUIRED)                  # libpng: PNG output of the tools
find_package(nlohmann_json 3 REQUIRED)      # JSON output of saverpack info
pkg_check_modules(TOMLPP REQUIRED IMPORTED_TARGET tomlplusplus)  # saver manifests
find_package(CLI11 REQUIRED)                # command-line parsing of the tools
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)    # text rendering
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig) # font lookup by name
# Photos of every format, converted to JPEG when a saver is built; TurboJPEG turns JPEG
# files upright without loss.
pkg_check_modules(PHOTO_LIBRARIES REQUIRED IMPORTED_TARGET libgif libtiff-4 libwebpdemux libheif libturbojpeg)
if(SAVER_TESTS)
  find_package(GTest REQUIRED)
endif()
if(SAVER_BENCH)
  find_package(benchmark REQUIRED)
endif()
