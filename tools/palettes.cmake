# The nine palette files: written by a generator from colour ramps and kept in
# palette/. Rebuild them with the `palettes` target after changing a ramp.
add_executable(make_palettes ${CMAKE_CURRENT_SOURCE_DIR}/make_palettes.cpp)

add_custom_target(palettes
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_SOURCE_DIR}/palette
  COMMAND make_palettes ${CMAKE_SOURCE_DIR}/palette
  DEPENDS make_palettes
  COMMENT "Writing the palette files into ${CMAKE_SOURCE_DIR}/palette"
  VERBATIM)

# The files kept in palette/ must be what the generator writes today.
if(EMBOSSA_TESTS)
  add_test(NAME PalettesMatchGenerator
    COMMAND make_palettes --check ${CMAKE_SOURCE_DIR}/palette)
endif()
