# silent.bin: one second of silence that loops for the whole run, so that the output stays open.
add_custom_command(
  OUTPUT ${sample_data}/silent.bin
  COMMAND lumavi silence ${sample_data}/silent.bin 1
  DEPENDS lumavi
  COMMENT "Sample game: silent.bin")
list(APPEND sample_outputs ${sample_data}/silent.bin)
