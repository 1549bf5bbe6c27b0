# The theater's actors: their animations in atcp.arc (the archive the players read animation files
# from, named after the folder), their figures in atsg.arc (the archive textures and images come
# from). Akari and Ren are written by esowrite from sample/eso/*_actor.txt, their figures drawn by
# picgen; each folder is packed as its archive, and no loose folder is shipped.
set(atsg_src ${CMAKE_CURRENT_SOURCE_DIR}/eso)
set(atcp_work ${sample_work}/atcp)
set(atsg_work ${sample_work}/atsg)
add_custom_command(
  OUTPUT ${sample_data}/atcp.arc ${sample_data}/atsg.arc
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${atcp_work} ${atsg_work} ${sample_data}/atcp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${atcp_work} ${atsg_work}
  COMMAND esowrite ${atcp_work}/akari.eso ${atsg_src}/akari_actor.txt
  COMMAND esowrite ${atcp_work}/ren.eso ${atsg_src}/ren_actor.txt
  COMMAND picgen ${atsg_work}/akari_actor.png ${atsg_src}/akari_actor_png.txt
  COMMAND picgen ${atsg_work}/ren_actor.png ${atsg_src}/ren_actor_png.txt
  COMMAND pavo pack ${sample_data}/atcp.arc ${atcp_work}
  COMMAND pavo pack ${sample_data}/atsg.arc ${atsg_work}
  DEPENDS esowrite picgen pavo ${atsg_src}/akari_actor.txt ${atsg_src}/ren_actor.txt
          ${atsg_src}/akari_actor_png.txt ${atsg_src}/ren_actor_png.txt
  COMMENT "Sample game: atcp.arc and atsg.arc")
list(APPEND sample_outputs ${sample_data}/atcp.arc ${sample_data}/atsg.arc)
