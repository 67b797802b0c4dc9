# cmake -DMANIFEST=FILE -DFILES=LIST -P join_manifest.cmake, where LIST
# names one picture's line file (.pic) a line.
# Writes the picture manifest: a header line, then every picture's line,
# sorted by name.
file(STRINGS "${FILES}" lines)
set(entries "")
foreach(file IN LISTS lines)
  file(STRINGS "${file}" line LIMIT_COUNT 1)
  list(APPEND entries "${line}")
endforeach()
list(SORT entries)
list(JOIN entries "\n" body)
file(WRITE "${MANIFEST}.tmp" "# karakuri picture manifest 1\n${body}\n")
file(RENAME "${MANIFEST}.tmp" "${MANIFEST}")
