# btg.arc: the battle's common pictures in btg.vyk. Each picture of sample_btg_pictures is drawn
# by picgen from pictures/btg/<name>.txt and packed under "<name>.png" as btg.txt lists it; a new
# picture of the archive is a name here, a line pair in btg.txt and its shape list. Beside it
# ic.vyk, the fighters' faces of sample_ic_pictures from pictures/ic/, listed in ic.txt under the
# texture names of the character definitions.
set(sample_btg_pictures
  Btl_Base Btl_Base2 Btl_Digit BTL_SkillType BTL_SkillInfo BTL_VBaloon BTL_SkillEffect BTL_ComandFrame001
  black_out black_outR)
# bts.vyk beside it: the mode banners' and the ranking's pictures, listed in bts.txt.
set(sample_bts_pictures parts parts2 Ring ULoop ULoop2 BTL_Runking)
set(sample_ic_pictures
  AkariIdle AkariCast RenIdle RenCast SakuIdle SakuCast WolfIdle WolfCast WardenIdle WardenCast)
set(btg_work ${sample_work}/btg)
set(ic_work ${sample_work}/ic)
set(btg_arc_work ${sample_work}/btg_arc)
set(btg_commands)
set(btg_sources ${CMAKE_CURRENT_SOURCE_DIR}/btg.txt ${CMAKE_CURRENT_SOURCE_DIR}/ic.txt)
list(APPEND btg_sources ${CMAKE_CURRENT_SOURCE_DIR}/bts.txt)
foreach(picture IN LISTS sample_btg_pictures sample_bts_pictures)
  list(APPEND btg_commands
    COMMAND picgen ${btg_work}/${picture}.png ${CMAKE_CURRENT_SOURCE_DIR}/pictures/btg/${picture}.txt)
  list(APPEND btg_sources ${CMAKE_CURRENT_SOURCE_DIR}/pictures/btg/${picture}.txt)
endforeach()
foreach(picture IN LISTS sample_ic_pictures)
  list(APPEND btg_commands
    COMMAND picgen ${ic_work}/${picture}.png ${CMAKE_CURRENT_SOURCE_DIR}/pictures/ic/${picture}.txt)
  list(APPEND btg_sources ${CMAKE_CURRENT_SOURCE_DIR}/pictures/ic/${picture}.txt)
endforeach()
add_custom_command(
  OUTPUT ${sample_data}/btg.arc
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${btg_work} ${ic_work} ${btg_arc_work}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${btg_work} ${ic_work} ${btg_arc_work}
  ${btg_commands}
  COMMAND vykpack pack --from ${sample_work} ${btg_arc_work}/btg.vyk ${CMAKE_CURRENT_SOURCE_DIR}/btg.txt
  COMMAND vykpack pack --from ${sample_work} ${btg_arc_work}/ic.vyk ${CMAKE_CURRENT_SOURCE_DIR}/ic.txt
  COMMAND vykpack pack --from ${sample_work} ${btg_arc_work}/bts.vyk ${CMAKE_CURRENT_SOURCE_DIR}/bts.txt
  COMMAND pavo pack ${sample_data}/btg.arc ${btg_arc_work}
  DEPENDS picgen vykpack pavo ${btg_sources}
  COMMENT "Sample game: btg.arc")
list(APPEND sample_outputs ${sample_data}/btg.arc)
