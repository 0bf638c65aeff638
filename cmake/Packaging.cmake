# The Debian package of the Linux programs: `cpack -G DEB` in the build folder gives
# slidesaver_<version>_amd64.deb with the three programs, their man pages, XScreenSaver's
# description of the saver, the demo saver and, when they have been built, the 32-bit
# Windows programs that a Windows installer embeds.
if(WIN32)
  return()
endif()
include(GNUInstallDirs)

# The demo saver, made by saverpack itself whenever saverpack changes.
set(SAVER_DEMO_DIR ${CMAKE_BINARY_DIR}/demo)
set(SAVER_DEMO_FILES ${SAVER_DEMO_DIR}/Demo.epc ${SAVER_DEMO_DIR}/Demo.epi ${SAVER_DEMO_DIR}/Demo.wav)
add_custom_command(
  OUTPUT ${SAVER_DEMO_FILES}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${SAVER_DEMO_DIR}
  COMMAND saverpack demo ${SAVER_DEMO_DIR}
  DEPENDS saverpack
  COMMENT "Making the demo saver with saverpack demo"
  VERBATIM)
add_custom_target(demo_saver ALL DEPENDS ${SAVER_DEMO_FILES})

# Installed as a saver is: its files beside a link named after it to the installed
# slidesaver (relative, so that it holds under any prefix).
set(SAVER_DEMO_DESTINATION ${CMAKE_INSTALL_DATADIR}/slidesaver/demo)
install(FILES ${SAVER_DEMO_FILES} DESTINATION ${SAVER_DEMO_DESTINATION})
file(RELATIVE_PATH SAVER_DEMO_TO_BIN /${SAVER_DEMO_DESTINATION} /${CMAKE_INSTALL_BINDIR})
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/demo-link)
file(CREATE_LINK ${SAVER_DEMO_TO_BIN}/slidesaver ${CMAKE_BINARY_DIR}/demo-link/Demo SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/demo-link/Demo DESTINATION ${SAVER_DEMO_DESTINATION})

# The 32-bit Windows programs, when scripts/build-win32 has made them (looked for when
# the package is made, so that no empty folder comes along without them).
include(${CMAKE_CURRENT_LIST_DIR}/WindowsPrograms.cmake)
install(CODE "
  foreach(program slidesaver.scr saverremove.exe slidesaver.ico slidesaver-installer.bmp)
    if(EXISTS \"${SAVER_WINDOWS_PROGRAMS}/\${program}\")
      file(INSTALL \"${SAVER_WINDOWS_PROGRAMS}/\${program}\"
           DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${SAVER_WINDOWS_PROGRAMS_DESTINATION}\"
           FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    else()
      message(WARNING \"\${program} is not in ${SAVER_WINDOWS_PROGRAMS}: the package goes without \"
                      \"the Windows programs, and its saverpack installer needs --programs. \"
                      \"scripts/build-win32 makes them.\")
    endif()
  endforeach()
")

set(CPACK_PACKAGE_NAME slidesaver)
set(CPACK_PACKAGE_VENDOR "slidesaver developers")
set(CPACK_PACKAGE_CONTACT "slidesaver developers <slidesaver@example.org>")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "picture-slideshow screen saver
Shows a saver's pictures with animated transitions, captions, a title page and a
looping sound, full screen, in a preview window or as an XScreenSaver hack.
saverpack makes savers from a manifest and installs them for the user, and
saverremove uninstalls them.")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
# The shared libraries come from dpkg-shlibdeps; the fonts the savers name and the
# General MIDI sound font are opened at run time, so no library names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, fonts-dejavu-core, fluid-soundfont-gm")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "nsis")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver")
include(CPack)
