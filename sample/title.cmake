# The front door of the sample: gd.arc's logo.png, title.vyk and the title's 3D background
# 汎用背景.vgs with its pack 汎用背景.vyk (the lamp square's pictures, packed again under the
# scene's name), drawn by picgen, written by vgswrite and packed by vykpack into gd_title/, which
# gd.cmake packs with the rest; and the boot movie mv0002.bin, written by mvwrite.
set(title_src ${CMAKE_CURRENT_SOURCE_DIR}/title)
set(title_work ${sample_work}/gd_title)
add_custom_command(
  OUTPUT ${title_work}/title.vyk
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${title_work}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${title_work}
  COMMAND picgen ${title_work}/logo.png ${title_src}/logo.txt
  COMMAND picgen ${sample_work}/title_atlas.png ${title_src}/title.txt
  COMMAND vykpack pack ${title_work}/title.vyk ${sample_work}/title_atlas.png
  COMMAND vgswrite ${title_work}/汎用背景.vgs ${CMAKE_CURRENT_SOURCE_DIR}/scenes/title_bg.txt
  COMMAND vykpack pack --from ${sample_work} ${title_work}/汎用背景.vyk
          ${CMAKE_CURRENT_SOURCE_DIR}/scenes/lamp_square.pack.txt
  DEPENDS picgen vykpack vgswrite ${title_src}/logo.txt ${title_src}/title.txt
          ${CMAKE_CURRENT_SOURCE_DIR}/scenes/title_bg.txt ${CMAKE_CURRENT_SOURCE_DIR}/scenes/lamp_square.pack.txt
          ${sample_data}/lamp_square.vyk
  COMMENT "Sample game: the logo, the title atlas and the title's 3D background")
add_custom_command(
  OUTPUT ${sample_data}/mv0002.bin
  COMMAND mvwrite ${sample_data}/mv0002.bin ${CMAKE_CURRENT_SOURCE_DIR}/movie/mv0002.txt
  DEPENDS mvwrite ${CMAKE_CURRENT_SOURCE_DIR}/movie/mv0002.txt ${CMAKE_CURRENT_SOURCE_DIR}/movie/mv0002.score
          ${CMAKE_CURRENT_SOURCE_DIR}/movie/boot_maker.txt
  COMMENT "Sample game: mv0002.bin")
list(APPEND sample_outputs ${sample_data}/mv0002.bin)
