# bgm0000.bin: the Lumavi sound pack of the background music (numbers 1, 2, 3: title, night, battle), made by
# tools/lumavi from the tone scores in sound/bgm, one entry each in file-name order.
file(GLOB bgm_scores CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sound/bgm/*.score)
list(SORT bgm_scores)
# The staff roll's music stands at 33 to 39 (38 the run-back of the false ending), after short
# silences in the numbers between.
set(bgm_roll ${CMAKE_CURRENT_SOURCE_DIR}/sound/staffroll/roll.score)
set(bgm_staff_roll)
foreach(number RANGE 4 32)
  list(APPEND bgm_staff_roll ${sample_work}/bgm_gap.bin)
endforeach()
list(APPEND bgm_staff_roll ${bgm_roll} ${bgm_roll} ${bgm_roll} ${bgm_roll} ${bgm_roll}
     ${CMAKE_CURRENT_SOURCE_DIR}/sound/staffroll/runback.score ${bgm_roll})
add_custom_command(
  OUTPUT ${sample_data}/bgm0000.bin
  COMMAND lumavi silence ${sample_work}/bgm_gap.bin 0.1
  COMMAND lumavi pack ${sample_data}/bgm0000.bin ${bgm_scores} ${bgm_staff_roll}
  DEPENDS lumavi ${bgm_scores} ${bgm_roll} ${CMAKE_CURRENT_SOURCE_DIR}/sound/staffroll/runback.score
  COMMENT "Sample game: bgm0000.bin")
list(APPEND sample_outputs ${sample_data}/bgm0000.bin)
