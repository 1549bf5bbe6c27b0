# skin.bin: the window skins, compiled from their readable text.
add_custom_command(
  OUTPUT ${sample_data}/skin.bin
  COMMAND dtfa --utf8 ${CMAKE_CURRENT_SOURCE_DIR}/skin.dtax ${sample_data}/skin.bin
  DEPENDS dtfa ${CMAKE_CURRENT_SOURCE_DIR}/skin.dtax
  COMMENT "Sample game: skin.bin")
list(APPEND sample_outputs ${sample_data}/skin.bin)
