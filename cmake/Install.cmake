# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

# What `make install` and the Debian package put in place, under PREFIX:
#   bin/kaviron, bin/Kaviron            the host and the direct launch
#   libexec/kaviron-worker              the decode worker kaviron starts
#                                       (off PATH; the folder above it is
#                                       kaviron's prefix too, so both find
#                                       the same add-ons)
#   bin/kaviron-thumbnailer             the desktop's thumbnailer, and its
#   share/thumbnailers/kaviron.thumbnailer  entry
#   share/mime/packages/kaviron.xml     the MIME entry, JNG by its signature
#   KAVIRON_LOADER_DIR/libpixbufloader-kaviron.so  the gdk-pixbuf loader,
#                                       in gdk-pixbuf's loaders folder
#   lib/kaviron/libbe.so                the stand-in kits, private to Kaviron
#   lib/kaviron/translators/Kaviron.so  the add-on, where the host looks
#   share/man/man1, share/bash-completion/completions, share/doc/kaviron,
#   share/lintian/overrides
# Every run path is relative to the file itself, so an installed tree
# works wherever it is put and never reaches back into the build tree.
set(KAVIRON_PRIVATE_LIBDIR lib/kaviron)

set_target_properties(kaviron KavironApp kaviron-thumbnailer PROPERTIES
  INSTALL_RPATH "$ORIGIN/../${KAVIRON_PRIVATE_LIBDIR}")
set_target_properties(kaviron_worker PROPERTIES
  INSTALL_RPATH "$ORIGIN/../${KAVIRON_PRIVATE_LIBDIR}")
set_target_properties(Kaviron PROPERTIES INSTALL_RPATH "$ORIGIN/..")
set_target_properties(be PROPERTIES INSTALL_RPATH "")

install(TARGETS kaviron KavironApp kaviron-thumbnailer
  RUNTIME DESTINATION bin)
install(FILES desktop/thumbnailer/kaviron.thumbnailer
  DESTINATION share/thumbnailers)
# shared-mime-info's trigger on share/mime/packages updates the database
# when the package puts it there; `make install` leaves that to
# update-mime-database.
install(FILES desktop/mime/kaviron.xml DESTINATION share/mime/packages)
# libgdk-pixbuf-2.0-0's trigger on the loaders folder rebuilds the loaders
# cache when the package puts the module there, as for Debian's own loader
# packages; after `make install` gdk-pixbuf-query-loaders does it.
install(TARGETS kaviron_pixbuf_loader LIBRARY DESTINATION
  ${KAVIRON_LOADER_DIR})
install(TARGETS kaviron_worker RUNTIME DESTINATION libexec)
install(TARGETS be LIBRARY DESTINATION ${KAVIRON_PRIVATE_LIBDIR})
install(TARGETS Kaviron LIBRARY DESTINATION
  ${KAVIRON_PRIVATE_LIBDIR}/translators)
# The pages go in compressed, as man-db and Debian expect them; -n keeps
# the build reproducible (no name or time stamp in the gzip header).
set(KAVIRON_MAN_PAGES)
foreach(page kaviron.1 Kaviron.1 kaviron-thumbnailer.1)
  set(compressed "${CMAKE_BINARY_DIR}/man/${page}.gz")
  add_custom_command(OUTPUT "${compressed}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/man"
    COMMAND gzip -9nc "${PROJECT_SOURCE_DIR}/man/${page}" > "${compressed}"
    DEPENDS "${PROJECT_SOURCE_DIR}/man/${page}" VERBATIM)
  list(APPEND KAVIRON_MAN_PAGES "${compressed}")
endforeach()
set(KAVIRON_CHANGELOG "${CMAKE_BINARY_DIR}/packaging/changelog.gz")
add_custom_command(OUTPUT "${KAVIRON_CHANGELOG}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/packaging"
  COMMAND gzip -9nc "${PROJECT_SOURCE_DIR}/packaging/changelog"
    > "${KAVIRON_CHANGELOG}"
  DEPENDS "${PROJECT_SOURCE_DIR}/packaging/changelog" VERBATIM)
add_custom_target(docs ALL DEPENDS ${KAVIRON_MAN_PAGES}
  "${KAVIRON_CHANGELOG}")
install(FILES ${KAVIRON_MAN_PAGES} DESTINATION share/man/man1)
install(FILES "${KAVIRON_CHANGELOG}" DESTINATION share/doc/kaviron)
install(FILES packaging/lintian-overrides DESTINATION share/lintian/overrides
  RENAME kaviron)
install(FILES completion/kaviron
  DESTINATION share/bash-completion/completions)
install(FILES packaging/copyright DESTINATION share/doc/kaviron)

# `make package`: a .deb for /usr, its dependencies computed by
# dpkg-shlibdeps from what the files link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kaviron)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR Trovane)
set(CPACK_PACKAGE_CONTACT "Trovane <kaviron@trovane.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "MNG and JNG translator add-on for a BeOS-style Translation Kit")
# The synopsis comes first by itself; CPack indents these lines under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Kaviron lets programs that ask the Translation Kit for a bitmap read MNG
animations and JNG images, and, when the user turns the option on, plain
PNG images, decoded by libmng.

The package holds the add-on, a small stand-in for the Be kits, the
program kaviron, which loads translator add-ons as the kit does to
identify and convert files and to show the add-on's settings panel, and
the add-on's direct launch, Kaviron.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
# No maintainer scripts: nothing installed needs ldconfig, and the MIME
# database is rebuilt by shared-mime-info's own trigger.
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/DebWithoutScripts.cmake")
include(CPack)
