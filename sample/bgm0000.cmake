# bgm0000.bin: the Lumavi sound pack of the background music (numbers 1, 2, 3: title, night, battle), made by
# tools/lumavi from the tone scores in sound/bgm, one entry each in file-name order.
file(GLOB bgm_scores CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sound/bgm/*.score)
list(SORT bgm_scores)
add_custom_command(
  OUTPUT ${sample_data}/bgm0000.bin
  COMMAND lumavi pack ${sample_data}/bgm0000.bin ${bgm_scores}
  DEPENDS lumavi ${bgm_scores}
  COMMENT "Sample game: bgm0000.bin")
list(APPEND sample_outputs ${sample_data}/bgm0000.bin)
