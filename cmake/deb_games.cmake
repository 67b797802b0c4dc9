# Run by cpack after staging the files and before packing them: Debian keeps
# games' programs in /usr/games, not /usr/bin. The game finds
# ../share/karakuri from either.
set(staged "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(CPACK_GENERATOR STREQUAL "DEB" AND IS_DIRECTORY "${staged}/bin")
  file(RENAME "${staged}/bin" "${staged}/games")
endif()
