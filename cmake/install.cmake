# How the program is laid out when installed, and the .deb package made from it.
#   bin/quillworth                      the program
#   share/quillworth/                   its assets (found relative to the program)
#   share/applications/quillworth.desktop   with the quillworth:// handler
#   share/icons/hicolor/<size>/apps/    the program's icon
#   share/doc/quillworth/               licences of what we ship
include(GNUInstallDirs)

# In the build tree the program finds the assets through a link beside it.
get_target_property(qw_app_bin_dir quillworth BINARY_DIR)
file(CREATE_LINK ${CMAKE_SOURCE_DIR}/assets ${qw_app_bin_dir}/assets SYMBOLIC)

install(TARGETS quillworth RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# A local .env is one developer's backend: a package never carries it.
install(DIRECTORY assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quillworth
        PATTERN ".env" EXCLUDE
        PATTERN ".env.example" EXCLUDE
        PATTERN "quillworth.desktop" EXCLUDE
        PATTERN "app_icon/*.png" EXCLUDE)

install(FILES assets/quillworth.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

foreach(size 16 24 32 48 64 128 256 512)
  install(FILES assets/app_icon/quillworth-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME quillworth.png)
endforeach()
install(FILES assets/quillworth.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The licences page reads them from the assets; the documentation folder has them too.
file(GLOB qw_licence_files ${CMAKE_SOURCE_DIR}/assets/fonts/*-LICENSE.txt ${CMAKE_SOURCE_DIR}/assets/licenses/*.txt)
install(FILES ${qw_licence_files} packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillworth)

# cpack -G DEB (from a Release build folder) makes the package. Its Depends are worked out
# by dpkg-shlibdeps from the libraries the program links; the Qt plugins it loads (xcb,
# SVG, TLS) come with those same library packages.
set(CPACK_PACKAGE_NAME quillworth)
set(CPACK_PACKAGE_VENDOR Quillworth)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Jobs, clients, invoices and stock for locksmiths")
set(CPACK_PACKAGE_CONTACT "Quillworth <packages@quillworth.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Without a Secret Service the session is kept in a file; with one it goes to the keyring.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring")
include(CPack)
