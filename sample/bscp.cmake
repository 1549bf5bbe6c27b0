# bscp.arc: the battle scripts, compiled against the battle's command table: each fighter's script
# (named by its character definition) with the motions of its animation modes.
file(GLOB sample_battle_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bscp/*.teva)
set(sample_battle_script_commands)
foreach(script IN LISTS sample_battle_scripts)
  get_filename_component(script_name ${script} NAME_WE)
  list(APPEND sample_battle_script_commands
    COMMAND teva --battle --vars ${CMAKE_CURRENT_SOURCE_DIR}/variables.txt ${script} ${sample_work}/bscp/${script_name}.bin
    COMMAND ${CMAKE_COMMAND} -E rm -f ${sample_work}/bscp/${script_name}.map)
endforeach()
add_custom_command(
  OUTPUT ${sample_data}/bscp.arc
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${sample_work}/bscp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${sample_work}/bscp
  ${sample_battle_script_commands}
  COMMAND pavo pack ${sample_data}/bscp.arc ${sample_work}/bscp
  DEPENDS teva pavo ${CMAKE_CURRENT_SOURCE_DIR}/variables.txt ${sample_battle_scripts}
  COMMENT "Sample game: bscp.arc")
list(APPEND sample_outputs ${sample_data}/bscp.arc)
