# ef.arc and the loose folder ef/: the effects' sprite animations. flame.eso (the great lamp's
# flame) is written by esowrite from sample/eso/flame.txt; its pictures and the round shadow
# "丸影.png" are drawn by picgen into the loose folder, which is then packed as the archive. The
# question scene's cut-in "ツッコミカットイン.eso" comes from sample/eso/cutin.txt the same way. The
# lamp square (lamp_square.cmake) is the adventure's 3D object there too, with its camera's turn
# anim\square_round.dta, compiled by dtfa from sample/anim/square_round.def.
set(ef_src ${CMAKE_CURRENT_SOURCE_DIR}/eso)
set(ef_loose ${sample_data}/ef)
add_custom_command(
  OUTPUT ${sample_data}/ef.arc ${ef_loose}/flame.eso
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${ef_loose}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ef_loose}
  COMMAND esowrite ${ef_loose}/flame.eso ${ef_src}/flame.txt
  COMMAND picgen ${ef_loose}/flame.png ${ef_src}/flame_png.txt
  COMMAND picgen ${ef_loose}/spark.png ${ef_src}/spark.txt
  COMMAND picgen ${ef_loose}/丸影.png ${ef_src}/round_shadow.txt
  COMMAND esowrite ${ef_loose}/ツッコミカットイン.eso ${ef_src}/cutin.txt
  COMMAND picgen ${ef_loose}/cutin.png ${ef_src}/cutin_png.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${sample_data}/lamp_square.vgs ${sample_data}/lamp_square.vyk ${ef_loose}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ef_loose}/anim
  COMMAND dtfa ${CMAKE_CURRENT_SOURCE_DIR}/anim/square_round.def ${ef_loose}/anim/square_round.dta
  COMMAND pavo pack ${sample_data}/ef.arc ${ef_loose}
  DEPENDS esowrite picgen pavo dtfa ${sample_data}/lamp_square.vgs ${sample_data}/lamp_square.vyk
          ${CMAKE_CURRENT_SOURCE_DIR}/anim/square_round.def ${ef_src}/flame.txt ${ef_src}/flame_png.txt ${ef_src}/spark.txt
          ${ef_src}/round_shadow.txt ${ef_src}/cutin.txt ${ef_src}/cutin_png.txt
  COMMENT "Sample game: ef.arc")
list(APPEND sample_outputs ${sample_data}/ef.arc ${ef_loose}/flame.eso)
