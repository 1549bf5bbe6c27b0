# BtlSe.arc: the battle effects that sprite animations play, plain Ogg Vorbis entries "<name>.ogg"
# encoded by tools/lumavi from the tone scores of the game's effects in sound/se; and the loose
# "BtlSe/se0000.ogg" that is played in place of an effect that does not load.
set(btlse_effects slash:19_slash hit:20_hit heal:21_heal howl:22_howl mist:23_mist crackle:24_crackle)
set(btlse_commands)
set(btlse_scores)
foreach(effect IN LISTS btlse_effects)
  string(REPLACE ":" ";" parts ${effect})
  list(GET parts 0 name)
  list(GET parts 1 score)
  list(APPEND btlse_commands
    COMMAND lumavi ogg ${sample_work}/BtlSe/${name}.ogg ${CMAKE_CURRENT_SOURCE_DIR}/sound/se/${score}.score)
  list(APPEND btlse_scores ${CMAKE_CURRENT_SOURCE_DIR}/sound/se/${score}.score)
endforeach()
set(btlse_fallback ${CMAKE_CURRENT_SOURCE_DIR}/sound/se/05_refused.score)
add_custom_command(
  OUTPUT ${sample_data}/BtlSe.arc ${sample_data}/BtlSe/se0000.ogg
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${sample_work}/BtlSe
  COMMAND ${CMAKE_COMMAND} -E make_directory ${sample_work}/BtlSe ${sample_data}/BtlSe
  ${btlse_commands}
  COMMAND pavo pack ${sample_data}/BtlSe.arc ${sample_work}/BtlSe
  COMMAND lumavi ogg ${sample_data}/BtlSe/se0000.ogg ${btlse_fallback}
  DEPENDS lumavi pavo ${btlse_scores} ${btlse_fallback}
  COMMENT "Sample game: BtlSe.arc")
list(APPEND sample_outputs ${sample_data}/BtlSe.arc ${sample_data}/BtlSe/se0000.ogg)
