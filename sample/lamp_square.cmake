# lamp_square.vgs and lamp_square.vyk: the lamp square's 3D scene, loose files of the data folder;
# the scene is written by vgswrite, its textures drawn by picgen and packed by vykpack.
set(lamp_square_src ${CMAKE_CURRENT_SOURCE_DIR}/scenes)
add_custom_command(
  OUTPUT ${sample_data}/lamp_square.vgs
  COMMAND vgswrite ${sample_data}/lamp_square.vgs ${lamp_square_src}/lamp_square.txt
  DEPENDS vgswrite ${lamp_square_src}/lamp_square.txt
  COMMENT "Sample game: lamp_square.vgs")
add_custom_command(
  OUTPUT ${sample_data}/lamp_square.vyk
  COMMAND picgen ${sample_work}/stone.png ${lamp_square_src}/stone.txt
  COMMAND picgen ${sample_work}/lamp_post.png ${lamp_square_src}/lamp_post.txt
  COMMAND picgen ${sample_work}/flame.png ${lamp_square_src}/flame.txt
  COMMAND picgen ${sample_work}/lantern.png ${lamp_square_src}/lantern.txt
  COMMAND vykpack pack --from ${sample_work} ${sample_data}/lamp_square.vyk ${lamp_square_src}/lamp_square.pack.txt
  DEPENDS picgen vykpack ${lamp_square_src}/stone.txt ${lamp_square_src}/lamp_post.txt ${lamp_square_src}/flame.txt
          ${lamp_square_src}/lantern.txt ${lamp_square_src}/lamp_square.pack.txt
  COMMENT "Sample game: lamp_square.vyk")
list(APPEND sample_outputs ${sample_data}/lamp_square.vgs ${sample_data}/lamp_square.vyk)
