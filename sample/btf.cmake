# btf.arc: the stages of battles and the theater. The lamp square's scene is written again by
# vgswrite and packed with its textures (lamp_square.vyk, made for the title) into the archive; the
# theater's stage_square is the same square at the actors' scale, its pack made again from the same
# pictures (a pack is read under its own name); battle_square is the battle's field, with its
# chain lighting, its pack made the same way.
set(btf_work ${sample_work}/btf)
add_custom_command(
  OUTPUT ${sample_data}/btf.arc
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${btf_work}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${btf_work}
  COMMAND vgswrite ${btf_work}/lamp_square.vgs ${CMAKE_CURRENT_SOURCE_DIR}/scenes/lamp_square.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${sample_data}/lamp_square.vyk ${btf_work}/lamp_square.vyk
  COMMAND vgswrite ${btf_work}/stage_square.vgs ${CMAKE_CURRENT_SOURCE_DIR}/scenes/stage_square.txt
  COMMAND vykpack pack --from ${sample_work} ${btf_work}/stage_square.vyk
          ${CMAKE_CURRENT_SOURCE_DIR}/scenes/lamp_square.pack.txt
  COMMAND vgswrite ${btf_work}/battle_square.vgs ${CMAKE_CURRENT_SOURCE_DIR}/scenes/battle_square.txt
  COMMAND vykpack pack --from ${sample_work} ${btf_work}/battle_square.vyk
          ${CMAKE_CURRENT_SOURCE_DIR}/scenes/lamp_square.pack.txt
  COMMAND pavo pack ${sample_data}/btf.arc ${btf_work}
  DEPENDS vgswrite vykpack pavo ${CMAKE_CURRENT_SOURCE_DIR}/scenes/lamp_square.txt
          ${CMAKE_CURRENT_SOURCE_DIR}/scenes/stage_square.txt ${CMAKE_CURRENT_SOURCE_DIR}/scenes/battle_square.txt
          ${sample_data}/lamp_square.vyk
  COMMENT "Sample game: btf.arc")
list(APPEND sample_outputs ${sample_data}/btf.arc)
