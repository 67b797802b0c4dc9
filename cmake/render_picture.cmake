# One build rule for a picture: SOURCE.svg rendered by rsvg-convert to
# PNG_BASE.png (1x) and PNG_BASE@2x.png (2x); both outputs are appended to
# the list variable OUTPUTS. RSVG_CONVERT must name the program.
function(karakuri_render_picture source png_base outputs)
  set(png "${png_base}.png")
  set(png2 "${png_base}@2x.png")
  get_filename_component(out_dir "${png}" DIRECTORY)
  get_filename_component(name "${png_base}" NAME)
  add_custom_command(
    OUTPUT "${png}" "${png2}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}"
    COMMAND ${RSVG_CONVERT} --zoom=1 --output "${png}" "${source}"
    COMMAND ${RSVG_CONVERT} --zoom=2 --output "${png2}" "${source}"
    DEPENDS "${source}"
    COMMENT "Picture ${name}"
    VERBATIM)
  set(${outputs} ${${outputs}} "${png}" "${png2}" PARENT_SCOPE)
endfunction()
