# The product's pictures, made from our drawing (icon/slidesaver.svg) by scripts/make-icon:
# the programs' icon and the picture beside the installer's first and last pages. They are
# made in build/icon, where the resource compiler finds the "slidesaver.ico" that the .rc
# files name, and copied beside the programs in bin, where `saverpack installer` takes them
# and the package carries them along.
set(SAVER_ICON_DIR ${CMAKE_BINARY_DIR}/icon)
set(SAVER_ICON ${SAVER_ICON_DIR}/slidesaver.ico)
set(SAVER_INSTALLER_SIDE ${SAVER_ICON_DIR}/slidesaver-installer.bmp)
set(SAVER_PICTURES_IN_BIN ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/slidesaver.ico
    ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/slidesaver-installer.bmp)
add_custom_command(
  OUTPUT ${SAVER_ICON} ${SAVER_INSTALLER_SIDE} ${SAVER_PICTURES_IN_BIN}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SAVER_ICON_DIR} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/make-icon ${PROJECT_SOURCE_DIR}/icon/slidesaver.svg ${SAVER_ICON}
          ${SAVER_INSTALLER_SIDE}
  COMMAND ${CMAKE_COMMAND} -E copy ${SAVER_ICON} ${SAVER_INSTALLER_SIDE} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
  DEPENDS ${PROJECT_SOURCE_DIR}/icon/slidesaver.svg ${PROJECT_SOURCE_DIR}/scripts/make-icon
  VERBATIM)
add_custom_target(saver_icon ALL DEPENDS ${SAVER_ICON} ${SAVER_INSTALLER_SIDE} ${SAVER_PICTURES_IN_BIN})

# The program's resources (RC, a file of the calling folder) take the icon.
function(saver_program_icon target rc)
  add_dependencies(${target} saver_icon)
  target_include_directories(${target} PRIVATE ${SAVER_ICON_DIR})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${SAVER_ICON})
endfunction()
