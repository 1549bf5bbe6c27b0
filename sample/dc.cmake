# dc.arc: the game's data tables, one table source in sample/dc/ for each entry of the archive.
file(GLOB dc_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/dc/*.txt)
set(dc_commands)
foreach(source IN LISTS dc_sources)
  get_filename_component(entry ${source} NAME_WE)
  list(APPEND dc_commands COMMAND lsbin ${sample_work}/dc/${entry}.bin ${source})
endforeach()
add_custom_command(
  OUTPUT ${sample_data}/dc.arc
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${sample_work}/dc
  COMMAND ${CMAKE_COMMAND} -E make_directory ${sample_work}/dc
  ${dc_commands}
  COMMAND pavo pack ${sample_data}/dc.arc ${sample_work}/dc
  DEPENDS lsbin pavo ${dc_sources}
  COMMENT "Sample game: dc.arc")
list(APPEND sample_outputs ${sample_data}/dc.arc)
