# make_maps_picture: the README's picture of the three maps of the sample
# picture side by side (docs/maps.png), made by tools/make_maps_picture.sh.
add_executable(make_maps_picture ${CMAKE_CURRENT_LIST_DIR}/make_maps_picture.cpp)
target_link_libraries(make_maps_picture PRIVATE embossa_startup embossa_render embossa_imageio)
