# The libraries of the browser build, as web/deps/build-deps installs them
# (static, built for WebAssembly) under the prefix on CMAKE_FIND_ROOT_PATH.
#
# Static installs of the SDL libraries define only their "-static" targets;
# the plain names that the SDL back end links are made here. SDL2_image
# decodes PNG and JPEG with its built-in decoder, yet its package file still
# looks for libpng and libjpeg: empty targets stand in for them, as nothing
# of them is linked.
add_library(PNG::PNG INTERFACE IMPORTED GLOBAL)
add_library(JPEG::JPEG INTERFACE IMPORTED GLOBAL)
find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_image CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
foreach(lib SDL2_image SDL2_mixer SDL2_ttf)
  if(NOT TARGET ${lib}::${lib})
    add_library(${lib}::${lib} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${lib}::${lib} PROPERTIES INTERFACE_LINK_LIBRARIES ${lib}::${lib}-static)
  endif()
endforeach()
if(NOT TARGET SDL2::SDL2)
  add_library(SDL2::SDL2 INTERFACE IMPORTED GLOBAL)
  set_target_properties(SDL2::SDL2 PROPERTIES INTERFACE_LINK_LIBRARIES SDL2::SDL2-static)
endif()

# C++ exceptions are caught where the code catches them (JSON and store
# errors), so they must be on for every file and at the link.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
