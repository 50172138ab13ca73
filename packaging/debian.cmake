# The Debian package, made by CPack from the install rules: installs to /usr,
# its dependencies computed by dpkg-shlibdeps from the programs' libraries.
# tools/package.sh makes it.
set(EMBOSSA_MAINTAINER "Embossa developers <maintainers@embossa.example>"
  CACHE STRING "The Maintainer field of the Debian package")

# Debian wants a copyright file and, for a package made by its own authors,
# a compressed changelog in /usr/share/doc/embossa. They belong to the
# package only, so they are in a component that a plain install leaves out.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/embossa)
configure_file(changelog.in ${CMAKE_CURRENT_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9nkf changelog
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
install(FILES copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  DESTINATION ${doc_dir} COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME embossa)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program debian)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${EMBOSSA_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# CPack puts the project's description before this as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Embossa turns a picture (JPEG, PNG or BMP) into a lit relief. Hold the
left mouse button in its window and every pixel is shaded from the slopes
of the picture's brightness and its distance from a light spot that
follows the mouse, coloured through one of nine palettes. Keys and a menu
change the shading; captures save the relief as JPEG, BMP or PNG files,
and recordings save the drags as MP4 videos or animated WebP files.
.
embossa-render renders the same relief without a window, for scripts:
one frame into a picture, or the light moved along a path, a line or a
circle into numbered pictures, an MP4 or an animated WebP.")
include(CPack)
