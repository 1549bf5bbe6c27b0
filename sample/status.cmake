# The status window's pictures in gd.arc, drawn by picgen from sample/status/ into gd_status/,
# which gd.cmake packs with the rest: StatusWindow.vyk (its four window images), StatusCharaImage.vyk
# (the five fighters' portraits, by name), StatusCharaName.vyk (their name plates, by second name),
# StatusInfo.vyk (the help pictures); and the second menu
# background 汎用背景02.vgs, written by vgswrite, with its pack 汎用背景02.vyk (the lamp square's
# pictures again, under the scene's name).
set(status_src ${CMAKE_CURRENT_SOURCE_DIR}/status)
set(status_work ${sample_work}/gd_status)
set(status_pictures window0 window1 window2 window3 info0 info1 info2 info3 portrait_akari portrait_ren portrait_saku
                    portrait_wolf portrait_warden)
set(status_commands)
set(status_depends)
# One name plate's picture source per name, from the plate's template.
file(READ ${status_src}/name_plate.txt status_plate)
set(status_plates akari:アカリ tomori:トモリ ren:レン saku:サク kagerou:カゲロウ bannin:バンニン)
foreach(plate IN LISTS status_plates)
  string(REPLACE ":" ";" plate ${plate})
  list(GET plate 0 file)
  list(GET plate 1 name)
  string(REPLACE "@NAME@" "${name}" text "${status_plate}")
  file(CONFIGURE OUTPUT ${sample_work}/status_name_${file}.txt CONTENT "${text}" @ONLY)
  list(APPEND status_commands COMMAND picgen ${sample_work}/status_pack/name_${file}.png
       ${sample_work}/status_name_${file}.txt)
endforeach()
list(APPEND status_depends ${status_src}/name_plate.txt ${status_src}/StatusCharaName.pack.txt)
foreach(name IN LISTS status_pictures)
  list(APPEND status_commands COMMAND picgen ${sample_work}/status_${name}.png ${status_src}/${name}.txt)
  list(APPEND status_depends ${status_src}/${name}.txt)
endforeach()
add_custom_command(
  OUTPUT ${status_work}/StatusWindow.vyk
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${status_work} ${sample_work}/status_pack
  COMMAND ${CMAKE_COMMAND} -E make_directory ${status_work} ${sample_work}/status_pack
  ${status_commands}
  COMMAND vykpack pack ${status_work}/StatusWindow.vyk ${sample_work}/status_window0.png
          ${sample_work}/status_window1.png ${sample_work}/status_window2.png ${sample_work}/status_window3.png
  COMMAND vykpack pack ${status_work}/StatusInfo.vyk ${sample_work}/status_info0.png ${sample_work}/status_info1.png
          ${sample_work}/status_info2.png ${sample_work}/status_info3.png
  COMMAND ${CMAKE_COMMAND} -E copy ${sample_work}/status_portrait_akari.png ${sample_work}/status_pack/portrait_akari.png
  COMMAND ${CMAKE_COMMAND} -E copy ${sample_work}/status_portrait_ren.png ${sample_work}/status_pack/portrait_ren.png
  COMMAND ${CMAKE_COMMAND} -E copy ${sample_work}/status_portrait_saku.png ${sample_work}/status_pack/portrait_saku.png
  COMMAND ${CMAKE_COMMAND} -E copy ${sample_work}/status_portrait_wolf.png ${sample_work}/status_pack/portrait_wolf.png
  COMMAND ${CMAKE_COMMAND} -E copy ${sample_work}/status_portrait_warden.png ${sample_work}/status_pack/portrait_warden.png
  COMMAND vykpack pack --from ${sample_work}/status_pack ${status_work}/StatusCharaImage.vyk
          ${status_src}/StatusCharaImage.pack.txt
  COMMAND vykpack pack --from ${sample_work}/status_pack ${status_work}/StatusCharaName.vyk
          ${status_src}/StatusCharaName.pack.txt
  COMMAND vgswrite ${status_work}/汎用背景02.vgs ${CMAKE_CURRENT_SOURCE_DIR}/scenes/menu_bg02.txt
  COMMAND vykpack pack --from ${sample_work} ${status_work}/汎用背景02.vyk
          ${CMAKE_CURRENT_SOURCE_DIR}/scenes/lamp_square.pack.txt
  DEPENDS picgen vykpack vgswrite ${status_depends} ${status_src}/StatusCharaImage.pack.txt
          ${CMAKE_CURRENT_SOURCE_DIR}/scenes/menu_bg02.txt ${CMAKE_CURRENT_SOURCE_DIR}/scenes/lamp_square.pack.txt
          ${sample_data}/lamp_square.vyk
  COMMENT "Sample game: the status window's pictures and the second menu background")
