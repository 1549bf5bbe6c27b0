# The extras' pictures of gd.arc: ApxCommon.vyk (the common buttons), ApxCg.vyk (the gallery's and
# the viewer's atlases) and ApxCgThumb.vyk (the eight thumbnail sheets, the first page's drawn, the
# rest numbered cards), drawn by picgen from appendix/ and packed by vykpack into gd_apx/, which
# gd.cmake packs with the rest. The recollection's ApxRm.vyk (its atlas) and ApxRmThumb.vyk (four
# sheets, the first with the lamp square's question), the music room's ApxBgm.vyk (its atlas) and
# ApxBgmTitle.vyk (the titles and comments listed in appendix/ApxBgmTitle.txt) come with them.
set(apx_src ${CMAKE_CURRENT_SOURCE_DIR}/appendix)
set(apx_work ${sample_work}/gd_apx)
# Each title or comment of the music room becomes a shape list of its own at configure time.
set(apx_titles_work ${sample_work}/apx_titles)
file(MAKE_DIRECTORY ${apx_titles_work})
file(STRINGS ${apx_src}/ApxBgmTitle.txt apx_title_lines ENCODING UTF-8 REGEX "^[0-9]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${apx_src}/ApxBgmTitle.txt)
set(apx_title_commands)
set(apx_title_pictures)
foreach(line IN LISTS apx_title_lines)
  string(REGEX MATCH "^([0-9]+) (.+)$" matched "${line}")
  set(image ${CMAKE_MATCH_1})
  set(words ${CMAKE_MATCH_2})
  if(image LESS 35)
    set(shapes "size 330 40\nbox 0 0 330 40 #26304c #10141f\nframe 0 0 330 40 1 #5a6a90\nlabel 8 0 314 40 #ffffff 20 ${words}\n")
  else()
    set(shapes "size 339 60\nbox 0 0 339 60 #1a2030 #0c1018\nframe 0 0 339 60 1 #a8b8d8\nlabel 6 0 327 60 #e8ecff 14 ${words}\n")
  endif()
  file(CONFIGURE OUTPUT ${apx_titles_work}/title${image}.txt CONTENT "${shapes}" @ONLY)
  list(APPEND apx_title_commands COMMAND picgen ${apx_titles_work}/title${image}.png ${apx_titles_work}/title${image}.txt)
  list(APPEND apx_title_pictures ${apx_titles_work}/title${image}.png)
endforeach()
add_custom_command(
  OUTPUT ${apx_work}/ApxCg.vyk
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${apx_work}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${apx_work}
  COMMAND picgen ${sample_work}/apx_common.png ${apx_src}/ApxCommon.txt
  COMMAND vykpack pack ${apx_work}/ApxCommon.vyk ${sample_work}/apx_common.png
  COMMAND picgen ${sample_work}/apx_cg0.png ${apx_src}/ApxCg0.txt
  COMMAND picgen ${sample_work}/apx_cg1.png ${apx_src}/ApxCg1.txt
  COMMAND vykpack pack ${apx_work}/ApxCg.vyk ${sample_work}/apx_cg0.png ${sample_work}/apx_cg1.png
  COMMAND picgen ${sample_work}/apx_thumb0.png ${apx_src}/ApxCgThumb0.txt
  COMMAND picgen ${sample_work}/apx_thumbn.png ${apx_src}/ApxCgThumbN.txt
  COMMAND vykpack pack ${apx_work}/ApxCgThumb.vyk ${sample_work}/apx_thumb0.png ${sample_work}/apx_thumbn.png
          ${sample_work}/apx_thumbn.png ${sample_work}/apx_thumbn.png ${sample_work}/apx_thumbn.png
          ${sample_work}/apx_thumbn.png ${sample_work}/apx_thumbn.png ${sample_work}/apx_thumbn.png
  COMMAND picgen ${sample_work}/apx_rm.png ${apx_src}/ApxRm.txt
  COMMAND vykpack pack ${apx_work}/ApxRm.vyk ${sample_work}/apx_rm.png
  COMMAND picgen ${sample_work}/apx_rm_thumb0.png ${apx_src}/ApxRmThumb0.txt
  COMMAND picgen ${sample_work}/apx_rm_thumbn.png ${apx_src}/ApxRmThumbN.txt
  COMMAND vykpack pack ${apx_work}/ApxRmThumb.vyk ${sample_work}/apx_rm_thumb0.png ${sample_work}/apx_rm_thumbn.png
          ${sample_work}/apx_rm_thumbn.png ${sample_work}/apx_rm_thumbn.png
  COMMAND picgen ${sample_work}/apx_bgm.png ${apx_src}/ApxBgm.txt
  COMMAND vykpack pack ${apx_work}/ApxBgm.vyk ${sample_work}/apx_bgm.png
  ${apx_title_commands}
  COMMAND vykpack pack ${apx_work}/ApxBgmTitle.vyk ${apx_title_pictures}
  DEPENDS picgen vykpack ${apx_src}/ApxCommon.txt ${apx_src}/ApxCg0.txt ${apx_src}/ApxCg1.txt
          ${apx_src}/ApxCgThumb0.txt ${apx_src}/ApxCgThumbN.txt
          ${apx_src}/ApxRm.txt ${apx_src}/ApxRmThumb0.txt ${apx_src}/ApxRmThumbN.txt ${apx_src}/ApxBgm.txt
          ${apx_src}/ApxBgmTitle.txt
  COMMENT "Sample game: the extras' pictures")
