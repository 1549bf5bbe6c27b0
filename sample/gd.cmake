# gd.arc: the control guide's picture, drawn by picgen from its shape list.
add_custom_command(
  OUTPUT ${sample_data}/gd.arc
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${sample_work}/gd
  COMMAND ${CMAKE_COMMAND} -E make_directory ${sample_work}/gd
  COMMAND picgen ${sample_work}/gd/ControlGuide.png ${CMAKE_CURRENT_SOURCE_DIR}/pictures/control_guide.txt
  COMMAND pavo pack ${sample_data}/gd.arc ${sample_work}/gd
  DEPENDS picgen pavo ${CMAKE_CURRENT_SOURCE_DIR}/pictures/control_guide.txt
  COMMENT "Sample game: gd.arc")
list(APPEND sample_outputs ${sample_data}/gd.arc)
