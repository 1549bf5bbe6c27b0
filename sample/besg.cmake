# The battle's sprite animations: each fighter's motions (entrance, wait, guard, hit, fall, win and
# a cast of each of its skills) in besp.arc, the archive the players read animation files from,
# named after the folder "besp"; their pictures in besg.arc. Each fighter's "<Name>.eso" is written
# by esowrite from sample/besp/<Name>.txt; the figures are drawn by picgen (Akari's and Ren's from
# their theater figures), with the casts' spark and the round shadow "丸影.png". Sounds come from
# BtlSe.arc (BtlSe.cmake).
set(besg_fighters Akari Ren Saku Wolf Warden)
set(besg_figures
  akari_figure:eso/akari_actor_png.txt ren_figure:eso/ren_actor_png.txt saku_figure:pictures/besg/saku_figure.txt
  wolf_figure:pictures/besg/wolf_figure.txt warden_figure:pictures/besg/warden_figure.txt
  spark:eso/spark.txt 丸影:eso/round_shadow.txt)
set(besp_work ${sample_work}/besp)
set(besg_work ${sample_work}/besg)
set(besg_commands)
set(besg_sources)
foreach(fighter IN LISTS besg_fighters)
  list(APPEND besg_commands COMMAND esowrite ${besp_work}/${fighter}.eso ${CMAKE_CURRENT_SOURCE_DIR}/besp/${fighter}.txt)
  list(APPEND besg_sources ${CMAKE_CURRENT_SOURCE_DIR}/besp/${fighter}.txt)
endforeach()
foreach(figure IN LISTS besg_figures)
  string(REPLACE ":" ";" parts ${figure})
  list(GET parts 0 name)
  list(GET parts 1 source)
  list(APPEND besg_commands COMMAND picgen ${besg_work}/${name}.png ${CMAKE_CURRENT_SOURCE_DIR}/${source})
  list(APPEND besg_sources ${CMAKE_CURRENT_SOURCE_DIR}/${source})
endforeach()
add_custom_command(
  OUTPUT ${sample_data}/besp.arc ${sample_data}/besg.arc
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${besp_work} ${besg_work}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${besp_work} ${besg_work}
  ${besg_commands}
  COMMAND pavo pack ${sample_data}/besp.arc ${besp_work}
  COMMAND pavo pack ${sample_data}/besg.arc ${besg_work}
  DEPENDS esowrite picgen pavo ${besg_sources}
  COMMENT "Sample game: besp.arc and besg.arc")
list(APPEND sample_outputs ${sample_data}/besp.arc ${sample_data}/besg.arc)
