# The notices' pictures in gd.arc, drawn by picgen from sample/notice/ into gd_notice/, which
# gd.cmake packs with the rest: GetNotify.vyk (the window, titles, plate and band) and
# AppGetText.vyk (each character's line of the skill notice, by second name).
set(notice_src ${CMAKE_CURRENT_SOURCE_DIR}/notice)
set(notice_work ${sample_work}/gd_notice)
file(READ ${notice_src}/app_get_text.txt notice_text)
set(notice_commands)
foreach(member IN ITEMS akari:アカリ tomori:トモリ ren:レン saku:サク kagerou:カゲロウ bannin:バンニン)
  string(REPLACE ":" ";" member ${member})
  list(GET member 0 file)
  list(GET member 1 name)
  string(REPLACE "@NAME@" "${name}" text "${notice_text}")
  file(CONFIGURE OUTPUT ${sample_work}/notice_text_${file}.txt CONTENT "${text}" @ONLY)
  list(APPEND notice_commands COMMAND picgen ${sample_work}/notice_pack/text_${file}.png
       ${sample_work}/notice_text_${file}.txt)
endforeach()
add_custom_command(
  OUTPUT ${notice_work}/GetNotify.vyk ${notice_work}/AppGetText.vyk
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${notice_work} ${sample_work}/notice_pack
  COMMAND ${CMAKE_COMMAND} -E make_directory ${notice_work} ${sample_work}/notice_pack
  COMMAND picgen ${sample_work}/notice_get.png ${notice_src}/get_notify.txt
  COMMAND vykpack pack ${notice_work}/GetNotify.vyk ${sample_work}/notice_get.png
  ${notice_commands}
  COMMAND vykpack pack --from ${sample_work}/notice_pack ${notice_work}/AppGetText.vyk
          ${notice_src}/AppGetText.pack.txt
  DEPENDS picgen vykpack ${notice_src}/get_notify.txt ${notice_src}/app_get_text.txt
          ${notice_src}/AppGetText.pack.txt
  COMMENT "Sample game: the notices' pictures")
