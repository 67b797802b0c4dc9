# One build rule for a picture: SOURCE.svg rendered by rsvg-convert to
# RENDER_BASE.png at SCALE (1 or 2) pixels per canvas unit, then stored by
# picturepack as what the game loads, OUT_BASE.webp (WebP of QUALITY,
# 0..100 or "lossless"; no file at all for a picture of one colour). Its
# manifest line goes to RENDER_BASE.pic, which is appended to the list
# variable OUTPUTS; karakuri_picture_manifest joins the lines. NAME is the
# picture's asset name. RSVG_CONVERT must name the program. Where the
# caller's karakuri_hidden_args holds "--hidden L T W H", the picture is
# stored as the parts around that rectangle (see tools/picturepack).
function(karakuri_render_picture name source render_base out_base quality scale outputs)
  # An optional last argument: the render base of the picture this one is a
  # translation of, so that only what changes is stored (a patch).
  set(base_args "")
  set(base_depends "")
  if(ARGC GREATER 7)
    set(base_args "${ARGV7}.png")
    set(base_depends "${ARGV7}.pic")
  endif()
  set(png "${render_base}.png")
  set(line "${render_base}.pic")
  get_filename_component(render_dir "${png}" DIRECTORY)
  get_filename_component(out_dir "${out_base}" DIRECTORY)
  add_custom_command(
    OUTPUT "${line}"
    BYPRODUCTS "${out_base}.webp" "${png}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${render_dir}" "${out_dir}"
    COMMAND ${RSVG_CONVERT} --zoom=${scale} --output "${png}" "${source}"
    COMMAND picturepack ${karakuri_hidden_args} "${name}" "${png}" "${scale}" "${quality}" "${out_base}" "${line}"
            ${base_args}
    DEPENDS "${source}" picturepack ${base_depends}
    COMMENT "Picture ${name}"
    VERBATIM)
  set(${outputs} ${${outputs}} "${line}" PARENT_SCOPE)
endfunction()

# A second stored copy of a picture that karakuri_render_picture rendered
# (at SCALE to RENDER_BASE.png): OUT_BASE.webp at DENSITY (1 to SCALE)
# pixels per unit and QUALITY, its manifest line in RENDER_BASE.web.pic,
# appended to OUTPUTS. The browser build stores its pictures this way,
# smaller where a phone's screen shows no difference. An optional last
# argument is the render base of the picture this one translates: the copy
# is then a patch over that picture's copy where one can be made. The
# caller's karakuri_hidden_args apply as in karakuri_render_picture.
function(karakuri_store_picture_copy name render_base out_base quality scale density outputs)
  set(line "${render_base}.web.pic")
  set(base_args "")
  set(base_depends "")
  if(ARGC GREATER 7)
    set(base_args "${ARGV7}.png")
    set(base_depends "${ARGV7}.pic")
  endif()
  get_filename_component(out_dir "${out_base}" DIRECTORY)
  add_custom_command(
    OUTPUT "${line}"
    BYPRODUCTS "${out_base}.webp"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}"
    COMMAND picturepack --density "${density}" ${karakuri_hidden_args} "${name}" "${render_base}.png" "${scale}" "${quality}" "${out_base}"
            "${line}" ${base_args}
    DEPENDS "${render_base}.pic" picturepack ${base_depends}
    COMMENT "Picture ${name} for the browser"
    VERBATIM)
  set(${outputs} ${${outputs}} "${line}" PARENT_SCOPE)
endfunction()

# One build rule for a table of layered pictures (NAME.layers, see
# src/platform/picture_manifest.h): its lines checked and made manifest
# lines in RENDER_BASE.pic, appended to the list variable OUTPUTS.
function(karakuri_layered_pictures source render_base outputs)
  set(line "${render_base}.pic")
  get_filename_component(render_dir "${line}" DIRECTORY)
  add_custom_command(
    OUTPUT "${line}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${render_dir}"
    COMMAND picturepack --layers "${source}" "${line}"
    DEPENDS "${source}" picturepack
    COMMENT "Layered pictures ${source}"
    VERBATIM)
  set(${outputs} ${${outputs}} "${line}" PARENT_SCOPE)
endfunction()

# Joins the manifest lines LINES (from karakuri_render_picture) into
# MANIFEST, sorted by name, so the game learns every picture's size and
# stored box from one small file.
function(karakuri_picture_manifest manifest lines)
  # The list of line files goes in a file: a command line would split it.
  string(REPLACE ";" "\n" listed "${lines}")
  string(MD5 list_tag "${manifest}")
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/picture_manifest-${list_tag}.files")
  file(CONFIGURE OUTPUT "${list_file}" CONTENT "${listed}\n" @ONLY)
  add_custom_command(
    OUTPUT "${manifest}"
    COMMAND ${CMAKE_COMMAND} "-DMANIFEST=${manifest}" "-DFILES=${list_file}" -P "${CMAKE_SOURCE_DIR}/cmake/join_manifest.cmake"
    DEPENDS ${lines} "${list_file}" "${CMAKE_SOURCE_DIR}/cmake/join_manifest.cmake"
    COMMENT "Picture manifest"
    VERBATIM)
endfunction()
