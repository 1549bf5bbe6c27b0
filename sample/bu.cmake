# bu0000.vyk: the bust-ups, a loose file of the data folder; each picture and its alpha picture
# are drawn by picgen from one shape list and packed by vykpack.
set(sample_bustups akari ren)
set(sample_bustup_commands)
set(sample_bustup_sources)
foreach(who IN LISTS sample_bustups)
  list(APPEND sample_bustup_commands
    COMMAND picgen ${sample_work}/${who}.jpg ${CMAKE_CURRENT_SOURCE_DIR}/pictures/${who}.txt
            ${sample_work}/${who}_alpha.png)
  list(APPEND sample_bustup_sources ${CMAKE_CURRENT_SOURCE_DIR}/pictures/${who}.txt)
endforeach()
add_custom_command(
  OUTPUT ${sample_data}/bu0000.vyk
  ${sample_bustup_commands}
  COMMAND vykpack pack --from ${sample_work} ${sample_data}/bu0000.vyk ${CMAKE_CURRENT_SOURCE_DIR}/bu0000.txt
  DEPENDS picgen vykpack ${sample_bustup_sources} ${CMAKE_CURRENT_SOURCE_DIR}/bu0000.txt
  COMMENT "Sample game: bu0000.vyk")
list(APPEND sample_outputs ${sample_data}/bu0000.vyk)
