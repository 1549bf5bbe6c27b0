# The extras' pictures of gd.arc: ApxCommon.vyk (the common buttons), ApxCg.vyk (the gallery's and
# the viewer's atlases) and ApxCgThumb.vyk (the eight thumbnail sheets, the first page's drawn, the
# rest numbered cards), drawn by picgen from appendix/ and packed by vykpack into gd_apx/, which
# gd.cmake packs with the rest.
set(apx_src ${CMAKE_CURRENT_SOURCE_DIR}/appendix)
set(apx_work ${sample_work}/gd_apx)
add_custom_command(
  OUTPUT ${apx_work}/ApxCg.vyk
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${apx_work}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${apx_work}
  COMMAND picgen ${sample_work}/apx_common.png ${apx_src}/ApxCommon.txt
  COMMAND vykpack pack ${apx_work}/ApxCommon.vyk ${sample_work}/apx_common.png
  COMMAND picgen ${sample_work}/apx_cg0.png ${apx_src}/ApxCg0.txt
  COMMAND picgen ${sample_work}/apx_cg1.png ${apx_src}/ApxCg1.txt
  COMMAND vykpack pack ${apx_work}/ApxCg.vyk ${sample_work}/apx_cg0.png ${sample_work}/apx_cg1.png
  COMMAND picgen ${sample_work}/apx_thumb0.png ${apx_src}/ApxCgThumb0.txt
  COMMAND picgen ${sample_work}/apx_thumbn.png ${apx_src}/ApxCgThumbN.txt
  COMMAND vykpack pack ${apx_work}/ApxCgThumb.vyk ${sample_work}/apx_thumb0.png ${sample_work}/apx_thumbn.png
          ${sample_work}/apx_thumbn.png ${sample_work}/apx_thumbn.png ${sample_work}/apx_thumbn.png
          ${sample_work}/apx_thumbn.png ${sample_work}/apx_thumbn.png ${sample_work}/apx_thumbn.png
  DEPENDS picgen vykpack ${apx_src}/ApxCommon.txt ${apx_src}/ApxCg0.txt ${apx_src}/ApxCg1.txt
          ${apx_src}/ApxCgThumb0.txt ${apx_src}/ApxCgThumbN.txt
  COMMENT "Sample game: the extras' pictures")
