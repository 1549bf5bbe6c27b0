# bscp.arc: the battle scripts, compiled by teva against the battle's command table from
# sample/bscp/*.teva (their line maps beside it, in bscp-maps/): the common script "BtlCom" and each
# fighter's script, named by its character definition.
file(GLOB bscp_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bscp/*.teva)
set(bscp_commands)
foreach(script IN LISTS bscp_scripts)
  get_filename_component(script_name ${script} NAME_WE)
  list(APPEND bscp_commands
    # The Battle skin's message window: 4 lines of a 736-pixel text area in a 20-pixel font.
    COMMAND teva --battle --vars ${CMAKE_CURRENT_SOURCE_DIR}/variables.txt --fit 4x73 ${script}
            ${sample_work}/bscp/${script_name}.bin
    COMMAND ${CMAKE_COMMAND} -E rename ${sample_work}/bscp/${script_name}.map
            ${sample_work}/bscp-maps/${script_name}.map)
endforeach()
add_custom_command(
  OUTPUT ${sample_data}/bscp.arc
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${sample_work}/bscp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${sample_work}/bscp ${sample_work}/bscp-maps
  ${bscp_commands}
  COMMAND pavo pack ${sample_data}/bscp.arc ${sample_work}/bscp
  DEPENDS teva pavo ${CMAKE_CURRENT_SOURCE_DIR}/variables.txt ${bscp_scripts}
  COMMENT "Sample game: bscp.arc")
list(APPEND sample_outputs ${sample_data}/bscp.arc)
