# Compiler flags shared by every target of the project.
add_library(toskavel_flags INTERFACE)
target_compile_options(toskavel_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  -Wformat=2 -Wnon-virtual-dtor -Wcast-align -Wnull-dereference)
# GCC 12 at -O3 reports overflows inside inlined libstdc++ code (vector and
# string copies) that cannot happen; these diagnostics are known to misfire
# there. Real overflows are caught by the sanitizer and fuzz builds.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(toskavel_flags INTERFACE
    -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict -Wno-array-bounds)
endif()
if(TOSKAVEL_WERROR)
  target_compile_options(toskavel_flags INTERFACE -Werror)
endif()
target_include_directories(toskavel_flags INTERFACE ${PROJECT_SOURCE_DIR})

# Line tables (-g1, after the build type's -g, so it wins) are all a
# sanitizer report needs; full debug information made the test programs
# several gigabytes.
if(TOSKAVEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -g1 -gz)
  add_link_options(-fsanitize=address,undefined -gz)
endif()
if(TOSKAVEL_FUZZ)
  # Every object carries coverage; only the fuzz targets link the libFuzzer main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -g1)
  add_link_options(-fsanitize=address,undefined)
endif()
