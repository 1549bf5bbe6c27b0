# ai.arc: the enemies' battle AI rule files, one table source in sample/ai/ for each, the entry
# named as the character definition's AI name (the source's name without ".txt").
file(GLOB ai_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ai/*.txt)
set(ai_commands)
foreach(source IN LISTS ai_sources)
  get_filename_component(entry ${source} NAME_WE)
  list(APPEND ai_commands COMMAND lsbin ${sample_work}/ai/${entry} ${source})
endforeach()
add_custom_command(
  OUTPUT ${sample_data}/ai.arc
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${sample_work}/ai
  COMMAND ${CMAKE_COMMAND} -E make_directory ${sample_work}/ai
  ${ai_commands}
  COMMAND pavo pack ${sample_data}/ai.arc ${sample_work}/ai
  DEPENDS lsbin pavo ${ai_sources}
  COMMENT "Sample game: ai.arc")
list(APPEND sample_outputs ${sample_data}/ai.arc)
