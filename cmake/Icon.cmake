# The programs' icon, made from our drawing (icon/slidesaver.svg) by scripts/make-icon: in
# build/icon for the resource compiler, which finds the "slidesaver.ico" that the .rc files
# name there, and beside the programs in bin, where `saverpack installer` takes it for the
# installer's own icon and the package carries it along.
set(SAVER_ICON_DIR ${CMAKE_BINARY_DIR}/icon)
set(SAVER_ICON ${SAVER_ICON_DIR}/slidesaver.ico)
add_custom_command(
  OUTPUT ${SAVER_ICON} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/slidesaver.ico
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SAVER_ICON_DIR} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/make-icon ${PROJECT_SOURCE_DIR}/icon/slidesaver.svg ${SAVER_ICON}
  COMMAND ${CMAKE_COMMAND} -E copy ${SAVER_ICON} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/slidesaver.ico
  DEPENDS ${PROJECT_SOURCE_DIR}/icon/slidesaver.svg ${PROJECT_SOURCE_DIR}/scripts/make-icon
  VERBATIM)
add_custom_target(saver_icon DEPENDS ${SAVER_ICON} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/slidesaver.ico)

# The program's resources (RC, a file of the calling folder) take the icon.
function(saver_program_icon target rc)
  add_dependencies(${target} saver_icon)
  target_include_directories(${target} PRIVATE ${SAVER_ICON_DIR})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${SAVER_ICON})
endfunction()
