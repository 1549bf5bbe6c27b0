# se0000.bin: the Lumavi sound pack of the sound effects: entries 0 to 17 are the system sounds, then the game's effects, made by
# tools/lumavi from the tone scores in sound/se, one entry each in file-name order.
file(GLOB se_scores CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sound/se/*.score)
list(SORT se_scores)
add_custom_command(
  OUTPUT ${sample_data}/se0000.bin
  COMMAND lumavi pack ${sample_data}/se0000.bin ${se_scores}
  DEPENDS lumavi ${se_scores}
  COMMENT "Sample game: se0000.bin")
list(APPEND sample_outputs ${sample_data}/se0000.bin)
