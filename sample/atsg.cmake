# atsg.arc and the loose folder atcp/: the theater's actors. Akari and Ren are written by esowrite
# from sample/eso/*_actor.txt, their figures drawn by picgen; the folder is packed as the archive.
set(atsg_src ${CMAKE_CURRENT_SOURCE_DIR}/eso)
set(atsg_loose ${sample_data}/atcp)
add_custom_command(
  OUTPUT ${sample_data}/atsg.arc ${atsg_loose}/akari.eso ${atsg_loose}/ren.eso
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${atsg_loose}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${atsg_loose}
  COMMAND esowrite ${atsg_loose}/akari.eso ${atsg_src}/akari_actor.txt
  COMMAND esowrite ${atsg_loose}/ren.eso ${atsg_src}/ren_actor.txt
  COMMAND picgen ${atsg_loose}/akari_actor.png ${atsg_src}/akari_actor_png.txt
  COMMAND picgen ${atsg_loose}/ren_actor.png ${atsg_src}/ren_actor_png.txt
  COMMAND pavo pack ${sample_data}/atsg.arc ${atsg_loose}
  DEPENDS esowrite picgen pavo ${atsg_src}/akari_actor.txt ${atsg_src}/ren_actor.txt
          ${atsg_src}/akari_actor_png.txt ${atsg_src}/ren_actor_png.txt
  COMMENT "Sample game: atsg.arc")
list(APPEND sample_outputs ${sample_data}/atsg.arc ${atsg_loose}/akari.eso ${atsg_loose}/ren.eso)
