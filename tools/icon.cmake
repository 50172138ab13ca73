# The program's icon in the sizes a desktop asks for: the relief of the
# sample scene, rendered by the project's own renderer (make_icon).
find_package(PNG REQUIRED)
add_executable(make_icon ${CMAKE_CURRENT_SOURCE_DIR}/make_icon.cpp)
target_link_libraries(make_icon PRIVATE embossa_samples embossa_startup embossa_render PNG::PNG)

# The page's icon, for its tab and the web app manifest: drawn by make_icon
# compiled for node, which reads and writes the real files, into the site.
if(EMBOSSA_WEB)
  embossa_node_program(make_icon)
  target_link_options(make_icon PRIVATE -sNODERAWFS=1)
  set(icon ${CMAKE_BINARY_DIR}/site/embossa.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/site
    COMMAND node --no-experimental-fetch $<TARGET_FILE:make_icon> 192 ${icon}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    DEPENDS make_icon ${CMAKE_SOURCE_DIR}/palette/sunshine.pal
    VERBATIM)
  add_custom_target(page_icon ALL DEPENDS ${icon})
  return()
endif()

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
