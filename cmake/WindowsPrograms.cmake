# Where the 32-bit Windows programs (slidesaver.scr, saverremove.exe) are: made by
# scripts/build-win32 into build-win32/bin, and carried by the package in
# share/slidesaver/windows. The package takes them from the first; `saverpack installer`
# from the first when it runs in the build tree, from the second when it is installed.
include(GNUInstallDirs)
set(SAVER_WINDOWS_PROGRAMS ${PROJECT_SOURCE_DIR}/build-win32/bin
    CACHE PATH "Where the 32-bit Windows programs that the package carries are")
set(SAVER_WINDOWS_PROGRAMS_DESTINATION ${CMAKE_INSTALL_DATADIR}/slidesaver/windows)
