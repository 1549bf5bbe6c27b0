# The external characters: the two external-character fonts drawn by ttfbox, and "eudd.bin", their
# definition compiled by dtfa with the digests of the fonts as built.
set(sample_fonts)
foreach(font gaiji_s0 gaiji_d0)
  add_custom_command(
    OUTPUT ${sample_data}/${font}.ttf
    COMMAND ttfbox ${sample_data}/${font}.ttf ${CMAKE_CURRENT_SOURCE_DIR}/fonts/${font}.txt
    DEPENDS ttfbox ${CMAKE_CURRENT_SOURCE_DIR}/fonts/${font}.txt
    COMMENT "Sample game: ${font}.ttf")
  list(APPEND sample_fonts ${sample_data}/${font}.ttf)
endforeach()
add_custom_command(
  OUTPUT ${sample_data}/eudd.bin
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_CURRENT_SOURCE_DIR}/eudd.txt -DOUT=${sample_work}/eudd.txt
          -DS0=${sample_data}/gaiji_s0.ttf -DD0=${sample_data}/gaiji_d0.ttf
          -P ${CMAKE_CURRENT_SOURCE_DIR}/fonts/eudd-digests.cmake
  COMMAND dtfa --utf8 ${sample_work}/eudd.txt ${sample_data}/eudd.bin
  DEPENDS dtfa ${sample_fonts} ${CMAKE_CURRENT_SOURCE_DIR}/eudd.txt
          ${CMAKE_CURRENT_SOURCE_DIR}/fonts/eudd-digests.cmake
  COMMENT "Sample game: eudd.bin")
list(APPEND sample_outputs ${sample_fonts} ${sample_data}/eudd.bin)
