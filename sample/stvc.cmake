# stvc.arc: the status screens' short voices, three for each playable character and enemy, one
# Lumavi stream per entry named as the character definitions name them (dc/CharDefines.txt),
# made by tools/lumavi from the tone scores in sound/stvc.
file(GLOB stvc_scores CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sound/stvc/*.score)
list(SORT stvc_scores)
set(stvc_commands "")
foreach(score IN LISTS stvc_scores)
  get_filename_component(voice ${score} NAME_WE)
  list(APPEND stvc_commands COMMAND lumavi stream ${sample_work}/stvc/${voice} ${score})
endforeach()
add_custom_command(
  OUTPUT ${sample_data}/stvc.arc
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${sample_work}/stvc
  COMMAND ${CMAKE_COMMAND} -E make_directory ${sample_work}/stvc
  ${stvc_commands}
  COMMAND pavo pack ${sample_data}/stvc.arc ${sample_work}/stvc
  DEPENDS lumavi pavo ${stvc_scores}
  COMMENT "Sample game: stvc.arc")
list(APPEND sample_outputs ${sample_data}/stvc.arc)
