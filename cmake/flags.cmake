# Compiler flags shared by every target of the project.
add_library(toskavel_flags INTERFACE)
target_compile_options(toskavel_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  -Wformat=2 -Wnon-virtual-dtor -Wcast-align -Wnull-dereference)
if(TOSKAVEL_WERROR)
  target_compile_options(toskavel_flags INTERFACE -Werror)
endif()
target_include_directories(toskavel_flags INTERFACE ${PROJECT_SOURCE_DIR})

if(TOSKAVEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()
if(TOSKAVEL_FUZZ)
  # Every object carries coverage; only the fuzz targets link the libFuzzer main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -g)
  add_link_options(-fsanitize=address,undefined)
endif()
