# The in-game menu's pictures in gd.arc, drawn by picgen from sample/gamemenu/ into gd_menu/, which
# gd.cmake packs with the rest: GameMenuCommon.vyk (the menu's atlas) and GameMenuCharaFace.vyk
# (the characters' faces, by the menu image name of their definitions). The name plates are the
# status window's StatusCharaName.vyk (status.cmake).
set(menu_src ${CMAKE_CURRENT_SOURCE_DIR}/gamemenu)
set(menu_work ${sample_work}/gd_menu)
set(menu_faces akari ren saku wolf warden)
set(menu_commands)
set(menu_depends ${menu_src}/menu_common.txt ${menu_src}/GameMenuCharaFace.pack.txt)
foreach(face IN LISTS menu_faces)
  list(APPEND menu_commands COMMAND picgen ${sample_work}/menu_pack/face_${face}.png ${menu_src}/face_${face}.txt)
  list(APPEND menu_depends ${menu_src}/face_${face}.txt)
endforeach()
add_custom_command(
  OUTPUT ${menu_work}/GameMenuCommon.vyk
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${menu_work} ${sample_work}/menu_pack
  COMMAND ${CMAKE_COMMAND} -E make_directory ${menu_work} ${sample_work}/menu_pack
  COMMAND picgen ${sample_work}/menu_common.png ${menu_src}/menu_common.txt
  COMMAND vykpack pack ${menu_work}/GameMenuCommon.vyk ${sample_work}/menu_common.png
  ${menu_commands}
  COMMAND vykpack pack --from ${sample_work}/menu_pack ${menu_work}/GameMenuCharaFace.vyk
          ${menu_src}/GameMenuCharaFace.pack.txt
  DEPENDS picgen vykpack ${menu_depends}
  COMMENT "Sample game: the in-game menu's pictures")
