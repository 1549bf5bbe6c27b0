# wnd.arc: the window art. Each image set is packed by vykpack from pictures that picgen draws
# from their shape lists in sample/pictures/wnd_*.txt, one image a picture in the order given.
set(wnd_sets
  "MessageWindow.vyk:window"
  "Dest.vyk:dest"
  "SystemTray.vyk:tray"
  "dialog.vyk:dialog_frame,dialog_parts"
  "Log.vyk:log"
  "SaveDataWindow.vyk:savedata")
set(wnd_commands)
set(wnd_sources)
foreach(set IN LISTS wnd_sets)
  string(REPLACE ":" ";" parts ${set})
  list(GET parts 0 entry)
  list(GET parts 1 pictures)
  string(REPLACE "," ";" pictures ${pictures})
  set(pngs)
  foreach(picture IN LISTS pictures)
    list(APPEND wnd_commands
      COMMAND picgen ${sample_work}/wnd_pictures/${picture}.png ${CMAKE_CURRENT_SOURCE_DIR}/pictures/wnd_${picture}.txt)
    list(APPEND wnd_sources ${CMAKE_CURRENT_SOURCE_DIR}/pictures/wnd_${picture}.txt)
    list(APPEND pngs ${sample_work}/wnd_pictures/${picture}.png)
  endforeach()
  list(APPEND wnd_commands COMMAND vykpack pack ${sample_work}/wnd/${entry} ${pngs})
endforeach()
add_custom_command(
  OUTPUT ${sample_data}/wnd.arc
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${sample_work}/wnd ${sample_work}/wnd_pictures
  COMMAND ${CMAKE_COMMAND} -E make_directory ${sample_work}/wnd ${sample_work}/wnd_pictures
  ${wnd_commands}
  COMMAND pavo pack ${sample_data}/wnd.arc ${sample_work}/wnd
  DEPENDS picgen vykpack pavo ${wnd_sources}
  COMMENT "Sample game: wnd.arc")
list(APPEND sample_outputs ${sample_data}/wnd.arc)
