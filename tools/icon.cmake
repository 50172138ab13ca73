# The program's icon in the sizes a desktop asks for: the relief of the
# sample scene, rendered by the project's own renderer (make_icon).
find_package(PNG REQUIRED)
add_executable(make_icon ${CMAKE_CURRENT_SOURCE_DIR}/make_icon.cpp)
target_link_libraries(make_icon PRIVATE embossa_samples embossa_startup embossa_render PNG::PNG)

set(EMBOSSA_ICON_SIZES 48 128 256)
set(icon_files)
foreach(size ${EMBOSSA_ICON_SIZES})
  # Laid out as the icon theme wants them, so that they install as they are.
  set(icon_dir ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps)
  set(icon ${icon_dir}/embossa.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
    COMMAND make_icon ${size} ${icon}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    DEPENDS make_icon ${CMAKE_SOURCE_DIR}/palette/sunshine.pal
    VERBATIM)
  list(APPEND icon_files ${icon})
endforeach()
add_custom_target(icons ALL DEPENDS ${icon_files})
