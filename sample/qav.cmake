# qav.arc: the scenario variable definitions, the compiled scenario and theater scripts (their line maps
# beside it, in qav-maps/).
file(GLOB sample_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scripts/*.teva)
set(sample_script_commands)
foreach(script IN LISTS sample_scripts)
  get_filename_component(script_name ${script} NAME_WE)
  list(APPEND sample_script_commands
    # The Default skin's message window: 4 lines of a 704-pixel text area in a 24-pixel font.
    COMMAND teva --vars ${CMAKE_CURRENT_SOURCE_DIR}/variables.txt --fit 4x58 ${script} ${sample_work}/qav/${script_name}.bin
    # The line map is for `teva --where`, not for the game: it stays out of the archive.
    COMMAND ${CMAKE_COMMAND} -E rename ${sample_work}/qav/${script_name}.map ${sample_work}/qav-maps/${script_name}.map)
endforeach()
# The theater's scripts, compiled against the theater's own command table.
file(GLOB sample_theater_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/theater/*.teva)
foreach(script IN LISTS sample_theater_scripts)
  get_filename_component(script_name ${script} NAME_WE)
  list(APPEND sample_script_commands
    COMMAND teva --theater ${script} ${sample_work}/qav/${script_name}.bin
    COMMAND ${CMAKE_COMMAND} -E rename ${sample_work}/qav/${script_name}.map ${sample_work}/qav-maps/${script_name}.map)
endforeach()
add_custom_command(
  OUTPUT ${sample_data}/qav.arc
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${sample_work}/qav
  COMMAND ${CMAKE_COMMAND} -E make_directory ${sample_work}/qav ${sample_work}/qav-maps
  COMMAND varfile "${sample_work}/qav/タルヴォレクス.var" ${CMAKE_CURRENT_SOURCE_DIR}/variables.txt
  ${sample_script_commands}
  COMMAND pavo pack ${sample_data}/qav.arc ${sample_work}/qav
  DEPENDS varfile teva pavo ${CMAKE_CURRENT_SOURCE_DIR}/variables.txt ${sample_scripts} ${sample_theater_scripts}
  COMMENT "Sample game: qav.arc")
list(APPEND sample_outputs ${sample_data}/qav.arc)
