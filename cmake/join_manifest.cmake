# cmake -DMANIFEST=FILE -DFILES=LIST -P join_manifest.cmake, where LIST
# names one line file (.pic) a line: one picture's line, or the lines of a
# table of layered pictures.
# Writes the picture manifest: a header line, then every picture's line,
# sorted by name.
file(STRINGS "${FILES}" lines)
set(entries "")
foreach(file IN LISTS lines)
  file(STRINGS "${file}" file_lines)
  list(APPEND entries ${file_lines})
endforeach()
list(SORT entries)
list(JOIN entries "\n" body)
file(WRITE "${MANIFEST}.tmp" "# karakuri picture manifest 1\n${body}\n")
file(RENAME "${MANIFEST}.tmp" "${MANIFEST}")
