# gd.arc: the control guide's picture, the block indicator's image set and the question scene's
# Inquiry.vyk, drawn by picgen from their shape lists; the last two are packed by vykpack. The staff
# roll's StaffRole.vyk comes from staffrole.cmake, the front door's pictures and scene from title.cmake.
add_custom_command(
  OUTPUT ${sample_data}/gd.arc
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${sample_work}/gd
  COMMAND ${CMAKE_COMMAND} -E make_directory ${sample_work}/gd
  COMMAND picgen ${sample_work}/gd/ControlGuide.png ${CMAKE_CURRENT_SOURCE_DIR}/pictures/control_guide.txt
  COMMAND picgen ${sample_work}/DebugPartBlock.png ${CMAKE_CURRENT_SOURCE_DIR}/pictures/debug_part_block.txt
  COMMAND vykpack pack ${sample_work}/gd/DebugPartBlock.vyk ${sample_work}/DebugPartBlock.png
  COMMAND picgen ${sample_work}/gd_inquiry.png ${CMAKE_CURRENT_SOURCE_DIR}/pictures/inquiry.txt
  COMMAND vykpack pack ${sample_work}/gd/Inquiry.vyk ${sample_work}/gd_inquiry.png
  COMMAND ${CMAKE_COMMAND} -E copy ${sample_work}/StaffRole.vyk ${sample_work}/gd/StaffRole.vyk
  # The logo, the title's atlas and its 3D background (title.cmake).
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${sample_work}/gd_title ${sample_work}/gd
  # The status window's pictures and the second menu background (status.cmake).
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${sample_work}/gd_status ${sample_work}/gd
  # The extras' pictures (appendix.cmake).
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${sample_work}/gd_apx ${sample_work}/gd
  COMMAND pavo pack ${sample_data}/gd.arc ${sample_work}/gd
  DEPENDS picgen vykpack pavo ${CMAKE_CURRENT_SOURCE_DIR}/pictures/control_guide.txt
          ${CMAKE_CURRENT_SOURCE_DIR}/pictures/debug_part_block.txt
          ${CMAKE_CURRENT_SOURCE_DIR}/pictures/inquiry.txt
          ${sample_work}/StaffRole.vyk
          ${sample_work}/gd_title/title.vyk
          ${sample_work}/gd_status/StatusWindow.vyk
          ${sample_work}/gd_apx/ApxCg.vyk
  COMMENT "Sample game: gd.arc")
list(APPEND sample_outputs ${sample_data}/gd.arc)
