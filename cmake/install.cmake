# Install rules and the Debian package.
#
#   bin/karakuri, bin/karakuri-sim
#   share/karakuri/content/   scene sources, settings, hints, the languages'
#                             catalogues, picture sources and sound recipes
#                             (karakuri-sim reads the scenes and checks
#                             against the rest)
#   share/karakuri/assets/    the built scenes, rendered pictures, sounds and
#                             font the game loads
#   share/applications/, share/metainfo/, share/icons/hicolor/, share/man/man6/
#
# The game finds share/karakuri beside its executable (../share/karakuri) or
# through XDG_DATA_DIRS, so the prefix may be moved after installing.
include(GNUInstallDirs)

set(KARAKURI_APP_ID "example.karakuri.Karakuri")
set(karakuri_dist "${CMAKE_SOURCE_DIR}/dist")
set(karakuri_dist_out "${CMAKE_BINARY_DIR}/dist")
set(karakuri_share "${CMAKE_INSTALL_DATADIR}/karakuri")

install(TARGETS karakuri-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET karakuri)
  install(TARGETS karakuri RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(DIRECTORY "${CMAKE_SOURCE_DIR}/content/scenes" DESTINATION "${karakuri_share}/content"
  FILES_MATCHING PATTERN "*.json")
# settings.json, hints.json: the content folder's own data files.
file(GLOB karakuri_content_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/content/*.json")
install(FILES ${karakuri_content_files} DESTINATION "${karakuri_share}/content")
install(DIRECTORY "${CMAKE_SOURCE_DIR}/content/locale" DESTINATION "${karakuri_share}/content"
  FILES_MATCHING PATTERN "*.po")
install(DIRECTORY "${CMAKE_SOURCE_DIR}/content/pictures" DESTINATION "${karakuri_share}/content"
  FILES_MATCHING PATTERN "*.svg" PATTERN "*.layers")
install(DIRECTORY "${CMAKE_SOURCE_DIR}/content/sounds" DESTINATION "${karakuri_share}/content"
  FILES_MATCHING PATTERN "*.sound")
if(TARGET karakuri_assets)
  install(DIRECTORY "${CMAKE_BINARY_DIR}/assets/" DESTINATION "${karakuri_share}/assets")
endif()

# Desktop entry, AppStream metadata, man pages and the package's documents.
configure_file("${karakuri_dist}/${KARAKURI_APP_ID}.metainfo.xml" "${karakuri_dist_out}/${KARAKURI_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${karakuri_dist}/${KARAKURI_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${karakuri_dist_out}/${KARAKURI_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

find_program(KARAKURI_GZIP gzip REQUIRED)
set(karakuri_dist_outputs)
# Debian wants man pages and the changelog compressed, without a time stamp.
function(karakuri_gzip source output)
  configure_file("${source}" "${karakuri_dist_out}/plain/${output}" @ONLY)
  add_custom_command(OUTPUT "${karakuri_dist_out}/${output}.gz"
    COMMAND "${KARAKURI_GZIP}" -9nc "${karakuri_dist_out}/plain/${output}" > "${karakuri_dist_out}/${output}.gz"
    DEPENDS "${karakuri_dist_out}/plain/${output}"
    COMMENT "Compressing ${output}")
  set(karakuri_dist_outputs ${karakuri_dist_outputs} "${karakuri_dist_out}/${output}.gz" PARENT_SCOPE)
endfunction()
karakuri_gzip("${karakuri_dist}/karakuri.6" karakuri.6)
karakuri_gzip("${karakuri_dist}/karakuri-sim.6" karakuri-sim.6)
karakuri_gzip("${karakuri_dist}/changelog" changelog)
install(FILES "${karakuri_dist_out}/karakuri.6.gz" "${karakuri_dist_out}/karakuri-sim.6.gz"
  DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${karakuri_dist}/copyright" "${karakuri_dist_out}/changelog.gz"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# Icons: the brass key of the last door, rendered from its picture.
set(karakuri_icon_source "${CMAKE_SOURCE_DIR}/content/pictures/items/item18.svg")
find_program(KARAKURI_RSVG_CONVERT rsvg-convert)
if(KARAKURI_RSVG_CONVERT)
  foreach(size 48 64 128 256 512)
    set(png "${karakuri_dist_out}/icons/${size}x${size}/${KARAKURI_APP_ID}.png")
    add_custom_command(OUTPUT "${png}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${karakuri_dist_out}/icons/${size}x${size}"
      COMMAND "${KARAKURI_RSVG_CONVERT}" -w ${size} -h ${size} -o "${png}" "${karakuri_icon_source}"
      DEPENDS "${karakuri_icon_source}"
      COMMENT "Icon ${size}x${size}")
    list(APPEND karakuri_dist_outputs "${png}")
    install(FILES "${png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
  endforeach()
endif()
install(FILES "${karakuri_icon_source}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
  RENAME "${KARAKURI_APP_ID}.svg")
add_custom_target(karakuri_dist ALL DEPENDS ${karakuri_dist_outputs})

# cpack -G DEB
set(CPACK_PACKAGE_NAME karakuri)
set(CPACK_PACKAGE_VENDOR "The karakuri developers")
set(CPACK_PACKAGE_CONTACT "The karakuri developers <developers@karakuri.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "room-escape game in a traditional Japanese house")
set(CPACK_PACKAGE_DESCRIPTION
  "A touch-driven room-escape game set in a traditional Japanese house and garden.\n"
  "Explore the house through fixed views, pick up items into a ten-slot bar,\n"
  "use them on the right spots and solve the puzzles that open the locks.\n"
  "Progress is saved continuously.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY karakuri)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://karakuri.example/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_SOURCE_DIR}/cmake/deb_games.cmake")
include(CPack)
