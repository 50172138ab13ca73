# Seed files for the readers' fuzz targets, written by make_fuzz_corpus into
# fuzz-corpus/bmp, /jpeg, /path, /palette and /png of the build directory,
# with the nine palettes from make_palettes beside the palette seeds. Built
# on request (the fuzz_corpus target), for tools/fuzz.sh and
# tools/sanitize.sh.
add_executable(make_fuzz_corpus ${CMAKE_CURRENT_LIST_DIR}/make_fuzz_corpus.cpp)
target_link_libraries(make_fuzz_corpus PRIVATE embossa_samples embossa_imageio)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/fuzz-corpus/made
  COMMAND make_fuzz_corpus ${CMAKE_BINARY_DIR}/fuzz-corpus
  COMMAND make_palettes ${CMAKE_BINARY_DIR}/fuzz-corpus/palette
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/fuzz-corpus/made
  DEPENDS make_fuzz_corpus make_palettes
  COMMENT "Writing the fuzz seed corpus")
add_custom_target(fuzz_corpus DEPENDS ${CMAKE_BINARY_DIR}/fuzz-corpus/made)
