# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

# Run by CPack once it has made the .deb (CPACK_POST_BUILD_SCRIPTS). CPack
# gives a package that holds a shared library under usr/lib a postinst and
# a postrm that call ldconfig; current Debian packages leave that to the
# ldconfig trigger, and this package needs it at all: its one library,
# libbe.so, is private, in usr/lib/kaviron, where ld.so never looks and
# ldconfig makes no link, and the programs find it by their run paths. The
# package is made again without those two scripts, its files and their
# owners as they were.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not take ${package} apart")
  endif()
  foreach(script postinst postrm)
    file(READ "${tree}/DEBIAN/${script}" content LIMIT 4096)
    if(NOT content MATCHES "ldconfig")
      message(FATAL_ERROR "${package}: its ${script} does more than call"
        " ldconfig; it is kept")
    endif()
    file(REMOVE "${tree}/DEBIAN/${script}")
  endforeach()
  execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}"
    "${package}" RESULT_VARIABLE status OUTPUT_QUIET)
  file(REMOVE_RECURSE "${tree}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not make ${package} again")
  endif()
endforeach()
