# bg0000.vyk: the backgrounds, a loose file of the data folder; the pictures are drawn by picgen
# from their shape lists and packed by vykpack.
add_custom_command(
  OUTPUT ${sample_data}/bg0000.vyk
  COMMAND picgen ${sample_work}/night_sky.jpg ${CMAKE_CURRENT_SOURCE_DIR}/pictures/night_sky.txt
  COMMAND picgen ${sample_work}/lamp_street.jpg ${CMAKE_CURRENT_SOURCE_DIR}/pictures/lamp_street.txt
  COMMAND picgen ${sample_work}/lamp_square.jpg ${CMAKE_CURRENT_SOURCE_DIR}/pictures/lamp_square.txt
  COMMAND picgen ${sample_work}/bg_unused.png ${CMAKE_CURRENT_SOURCE_DIR}/pictures/bg_unused.txt
  COMMAND picgen ${sample_work}/event_dark_lamp.jpg ${CMAKE_CURRENT_SOURCE_DIR}/pictures/event_dark_lamp.txt
  COMMAND picgen ${sample_work}/event_relit_lamp.jpg ${CMAKE_CURRENT_SOURCE_DIR}/pictures/event_relit_lamp.txt
  COMMAND vykpack pack --from ${sample_work} ${sample_data}/bg0000.vyk ${CMAKE_CURRENT_SOURCE_DIR}/bg0000.txt
  DEPENDS picgen vykpack ${CMAKE_CURRENT_SOURCE_DIR}/pictures/night_sky.txt
          ${CMAKE_CURRENT_SOURCE_DIR}/pictures/lamp_street.txt ${CMAKE_CURRENT_SOURCE_DIR}/pictures/lamp_square.txt
          ${CMAKE_CURRENT_SOURCE_DIR}/pictures/bg_unused.txt ${CMAKE_CURRENT_SOURCE_DIR}/pictures/event_dark_lamp.txt
          ${CMAKE_CURRENT_SOURCE_DIR}/pictures/event_relit_lamp.txt ${CMAKE_CURRENT_SOURCE_DIR}/bg0000.txt
  COMMENT "Sample game: bg0000.vyk")
list(APPEND sample_outputs ${sample_data}/bg0000.vyk)
