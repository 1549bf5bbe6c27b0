# flags.bin: the scenario's flag definitions, compiled from their readable text.
add_custom_command(
  OUTPUT ${sample_data}/flags.bin
  COMMAND dtfa --utf8 ${CMAKE_CURRENT_SOURCE_DIR}/flags.dtax ${sample_data}/flags.bin
  DEPENDS dtfa ${CMAKE_CURRENT_SOURCE_DIR}/flags.dtax
  COMMENT "Sample game: flags.bin")
list(APPEND sample_outputs ${sample_data}/flags.bin)
