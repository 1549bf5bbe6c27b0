# bgm0000.bin: the Lumavi sound pack of the background music (numbers 1, 2, 3: title, night, battle), made by
# tools/lumavi from the tone scores in sound/bgm, one entry each in file-name order.
file(GLOB bgm_scores CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sound/bgm/*.score)
list(SORT bgm_scores)
# The staff roll's music stands at 33 to 39 (38 the run-back of the false ending). The numbers
# between, which the music room lists, are short looping tunes written here at configure time:
# two seconds of a pentatonic figure over a held root, each number its own notes and timbre.
set(bgm_roll ${CMAKE_CURRENT_SOURCE_DIR}/sound/staffroll/roll.score)
set(bgm_numbered)
set(bgm_tunes_work ${sample_work}/bgm_tunes)
file(MAKE_DIRECTORY ${bgm_tunes_work})
set(bgm_scale C4 D4 E4 G4 A4 C5 D5 E5 G5 A5)
set(bgm_roots C3 D3 E3 G3 A3)
set(bgm_waves sine triangle square saw)
foreach(number RANGE 4 32)
  set(notes)
  foreach(step RANGE 0 7)
    math(EXPR pick "(${number} * (${step} + 3) + ${step} * ${step}) % 10")
    list(GET bgm_scale ${pick} note)
    list(APPEND notes ${note})
  endforeach()
  list(JOIN notes " " notes)
  math(EXPR pick "${number} % 5")
  list(GET bgm_roots ${pick} root)
  math(EXPR pick "${number} % 4")
  list(GET bgm_waves ${pick} wave)
  file(CONFIGURE OUTPUT ${bgm_tunes_work}/${number}.score CONTENT
"rate 22050
channels 1
length 2
loop 0 0
tone 0 2 sine ${root} 0.12 attack=0.05 release=0.2
seq 0 0.25 ${wave} 0.08 ${notes} decay=0.2
")
  list(APPEND bgm_numbered ${bgm_tunes_work}/${number}.score)
endforeach()
list(APPEND bgm_numbered ${bgm_roll} ${bgm_roll} ${bgm_roll} ${bgm_roll} ${bgm_roll}
     ${CMAKE_CURRENT_SOURCE_DIR}/sound/staffroll/runback.score ${bgm_roll})
add_custom_command(
  OUTPUT ${sample_data}/bgm0000.bin
  COMMAND lumavi pack ${sample_data}/bgm0000.bin ${bgm_scores} ${bgm_numbered}
  DEPENDS lumavi ${bgm_scores} ${bgm_numbered} ${CMAKE_CURRENT_SOURCE_DIR}/sound/staffroll/runback.score
  COMMENT "Sample game: bgm0000.bin")
list(APPEND sample_outputs ${sample_data}/bgm0000.bin)
