# mv0000.bin: the opening movie, a loose file of the data folder, written by tools/mvwrite from
# its description, pictures and tone score in movie/.
file(GLOB movie_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/movie/*)
add_custom_command(
  OUTPUT ${sample_data}/mv0000.bin
  COMMAND mvwrite ${sample_data}/mv0000.bin ${CMAKE_CURRENT_SOURCE_DIR}/movie/mv0000.txt
  DEPENDS mvwrite ${movie_sources}
  COMMENT "Sample game: mv0000.bin")
list(APPEND sample_outputs ${sample_data}/mv0000.bin)
