# qav.arc: the scenario variable definitions.
add_custom_command(
  OUTPUT ${sample_data}/qav.arc
  COMMAND ${CMAKE_COMMAND} -E make_directory ${sample_work}/qav
  COMMAND varfile "${sample_work}/qav/タルヴォレクス.var" ${CMAKE_CURRENT_SOURCE_DIR}/variables.txt
  COMMAND pavo pack ${sample_data}/qav.arc ${sample_work}/qav
  DEPENDS varfile pavo ${CMAKE_CURRENT_SOURCE_DIR}/variables.txt
  COMMENT "Sample game: qav.arc")
list(APPEND sample_outputs ${sample_data}/qav.arc)
