cmake_minimum_required(VERSION 3.25)
# Fails when a source includes a layer above its own, or when SDL appears
# outside the places allowed to use it. Run at every build:
#   cmake -DSOURCE_DIR=<project> -P cmake/check_layers.cmake
#
# The library layers and what each may include (its own folder included).
set(ALLOW_core core)
set(ALLOW_formats core formats)
set(ALLOW_mechanics core formats mechanics)
set(ALLOW_game core formats mechanics game)
set(ALLOW_session core formats mechanics game session)
set(ALLOW_draw core formats draw)
set(ALLOW_frontend core formats mechanics game session draw frontend)
set(LAYERS core formats mechanics game session draw frontend)

# Files allowed to include SDL: the engine's SDL folder, the window tools,
# the setup wizard and their tests, and the benchmarks measured beside SDL's
# own routines.
set(SDL_ALLOWED "^(engine/sdl|setup|tests/engine/sdl|tests/setup)/|^tools/toskavel-view\\.cpp$|^bench/(sprite_blit_bench|first_frame_game|first_frame_reference)\\.cpp$")

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/lib/*.h ${SOURCE_DIR}/lib/*.cpp
  ${SOURCE_DIR}/engine/*.h ${SOURCE_DIR}/engine/*.cpp
  ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/tools/*.cpp
  ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/tests/*.cpp
  ${SOURCE_DIR}/fuzz/*.h ${SOURCE_DIR}/fuzz/*.cpp
  ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/bench/*.cpp
  ${SOURCE_DIR}/setup/*.h ${SOURCE_DIR}/setup/*.cpp)

set(failures "")
foreach(rel ${files})
  file(STRINGS ${SOURCE_DIR}/${rel} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  # The layer whose rules the file follows: lib/L/ and tests/L/ alike.
  set(layer "")
  if(rel MATCHES "^(lib|tests)/([a-z]+)/")
    if(CMAKE_MATCH_2 IN_LIST LAYERS)
      set(layer ${CMAKE_MATCH_2})
    endif()
  endif()
  foreach(line ${includes})
    if(line MATCHES "[<\"]SDL" AND NOT rel MATCHES "${SDL_ALLOWED}")
      list(APPEND failures "${rel}: includes SDL (only engine/sdl, the window tools and setup may)")
    endif()
    if(rel MATCHES "^lib/" AND line MATCHES "\"(engine|tools|tests|setup)/")
      list(APPEND failures "${rel}: the library includes a program's file: ${line}")
    endif()
    if(rel MATCHES "^engine/" AND NOT rel MATCHES "^engine/sdl/" AND line MATCHES "\"(engine/sdl|tools)/")
      list(APPEND failures "${rel}: the SDL-free engine includes ${line}")
    endif()
    if(rel MATCHES "^setup/" AND line MATCHES "\"(lib|engine|tools)/")
      list(APPEND failures "${rel}: the setup wizard shares no code with the game: ${line}")
    endif()
    if(layer AND line MATCHES "\"lib/([a-z]+)/")
      if(NOT CMAKE_MATCH_1 IN_LIST ALLOW_${layer})
        list(APPEND failures "${rel}: layer ${layer} includes the layer above it: ${line}")
      endif()
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "layering check failed:\n  ${text}")
endif()
