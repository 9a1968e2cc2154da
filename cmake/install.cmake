# How the program is laid out when installed, and the .deb package made from it.
#   bin/quillworth                      the program
#   share/quillworth/                   its assets (found relative to the program)
#   share/applications/com.quillworth.Quillworth.desktop   with the quillworth:// handler
#   share/metainfo/com.quillworth.Quillworth.metainfo.xml  what software centres show
#   share/icons/hicolor/<size>/apps/    the program's icon
#   share/man/man1/quillworth.1.gz      the manual page
#   share/doc/quillworth/               copyright, changelog, licences of what we ship
include(GNUInstallDirs)

# In the build tree the program finds the assets through a link beside it.
get_target_property(qw_app_bin_dir quillworth BINARY_DIR)
file(CREATE_LINK ${CMAKE_SOURCE_DIR}/assets ${qw_app_bin_dir}/assets SYMBOLIC)

install(TARGETS quillworth RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# A local .env is one developer's backend: a package never carries it.
install(DIRECTORY assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quillworth
        PATTERN ".env" EXCLUDE
        PATTERN ".env.example" EXCLUDE
        PATTERN "com.quillworth.Quillworth.desktop" EXCLUDE
        PATTERN "app_icon" EXCLUDE)

install(FILES assets/com.quillworth.Quillworth.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/com.quillworth.Quillworth.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Debian wants the manual page and the changelog gzipped, without a time stamp (-n) so that
# the package is the same on every build.
set(qw_doc_dir ${CMAKE_BINARY_DIR}/packaging)
configure_file(packaging/quillworth.1 ${qw_doc_dir}/quillworth.1 @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)
foreach(doc ${qw_doc_dir}/quillworth.1 ${CMAKE_SOURCE_DIR}/packaging/changelog)
  get_filename_component(name ${doc} NAME)
  execute_process(COMMAND gzip -9 -n -c ${doc} OUTPUT_FILE ${qw_doc_dir}/${name}.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES ${qw_doc_dir}/quillworth.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${qw_doc_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillworth)
# The lintian warnings the package keeps, each with its reason.
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quillworth)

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
# The package's long description; CPack puts the summary line above it.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Quillworth runs the day of a locksmith and automotive-key business: job\n"
       "records, clients with their vehicles and properties, invoices and payments,\n"
       "a point of sale, stock and expenses. It keeps its data on this computer and\n"
       "syncs it with the business account.")
set(CPACK_PACKAGE_CONTACT "Quillworth <support@quillworth.app>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quillworth.app")
# Debian's permissions for the control files and the folders the package makes.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Without a Secret Service the session is kept in a file; with one it goes to the keyring.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring")
include(CPack)
