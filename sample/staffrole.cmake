# StaffRole.vyk: the staff roll's 87 images (pictures, credit text images and the honeycomb tile),
# drawn by picgen from sample/pictures/staffrole and packed by vykpack in number order; numbers no
# variant draws hold a blank. gd.cmake packs it into gd.arc.
set(staff_roll_dir ${CMAKE_CURRENT_SOURCE_DIR}/pictures/staffrole)
set(staff_roll_work ${sample_work}/staffrole)
set(staff_roll_commands)
set(staff_roll_images)
set(staff_roll_sources)
foreach(number RANGE 0 86)
  if(number LESS 10)
    set(name p0${number})
  else()
    set(name p${number})
  endif()
  if(number GREATER_EQUAL 77 AND number LESS_EQUAL 80 OR number EQUAL 85)
    set(name text${number})
  endif()
  if(NOT EXISTS ${staff_roll_dir}/${name}.txt)
    set(name blank)
  endif()
  if(NOT name IN_LIST staff_roll_sources)
    list(APPEND staff_roll_sources ${name})
    list(APPEND staff_roll_commands COMMAND picgen ${staff_roll_work}/${name}.png ${staff_roll_dir}/${name}.txt)
  endif()
  list(APPEND staff_roll_images ${staff_roll_work}/${name}.png)
endforeach()
list(TRANSFORM staff_roll_sources PREPEND ${staff_roll_dir}/ OUTPUT_VARIABLE staff_roll_depends)
list(TRANSFORM staff_roll_depends APPEND .txt)
add_custom_command(
  OUTPUT ${sample_work}/StaffRole.vyk
  COMMAND ${CMAKE_COMMAND} -E make_directory ${staff_roll_work}
  ${staff_roll_commands}
  COMMAND vykpack pack ${sample_work}/StaffRole.vyk ${staff_roll_images}
  DEPENDS picgen vykpack ${staff_roll_depends}
  COMMENT "Sample game: StaffRole.vyk")
