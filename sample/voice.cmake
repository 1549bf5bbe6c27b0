# voice/v0000: the Lumavi sound pack of the prologue's voices, beside the data folder where the
# voice folder lies, made by tools/lumavi from the tone scores in sound/voice, one entry each in
# file-name order: entry n is voice number n + 1.
file(GLOB voice_scores CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sound/voice/*.score)
list(SORT voice_scores)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/voice/v0000
  COMMAND lumavi pack ${CMAKE_BINARY_DIR}/voice/v0000 ${voice_scores}
  DEPENDS lumavi ${voice_scores}
  COMMENT "Sample game: voice/v0000")
list(APPEND sample_outputs ${CMAKE_BINARY_DIR}/voice/v0000)
