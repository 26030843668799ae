# SPDX-License-Identifier: Apache-2.0
# cmake --install BUILD --prefix P: the two programs in P/bin (and the PDF printing module that veskar
# loads, in P/lib/veskar or the multiarch library folder), the sample reference data that a first run
# copies into a new home folder (P/share/veskar/refdata, found relative to P/bin), the manual, and what
# a Linux desktop needs to offer the program for its three file kinds (desktop entry, MIME types, icons).
include(GNUInstallDirs)

install(TARGETS veskar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# What veskar report --pdf loads to print (found relative to bin/ as well).
if(TARGET veskar-print)
  install(TARGETS veskar-print LIBRARY DESTINATION ${VESKAR_INSTALL_MODULEDIR})
endif()
# Builds sample PCs for an offline scan (veskar-mkpc(1)); the sample organisation's manifest goes with it.
install(TARGETS veskar-mkpc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/samples/pcs.manifest ${CMAKE_SOURCE_DIR}/samples/README.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veskar/samples)
if(VESKAR_GUI)
  install(TARGETS veskar-gui RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The programs look for these beside bin/ (../share/veskar/refdata), so the prefix may move.
install(FILES ${CMAKE_BINARY_DIR}/refdata/checklist.dat ${CMAKE_BINARY_DIR}/refdata/edition.dat
              ${CMAKE_BINARY_DIR}/refdata/filter.dat ${CMAKE_BINARY_DIR}/refdata/package.dat
              ${CMAKE_BINARY_DIR}/refdata/osprice.dat
        DESTINATION ${CMAKE_INSTALL_DATADIR}/veskar/refdata)

# The desktop program looks for the manual in ../share/doc/veskar as well as in docs/ beside itself.
# The update server's publisher keys that "refdata update" trusts (share/veskar/keys/*.pub): given by
# whoever packages the program for its server; never the tests' key pair.
set(VESKAR_UPDATE_KEYS "" CACHE STRING "minisign public key files (.pub) installed as trusted update keys")
if(VESKAR_UPDATE_KEYS)
  install(FILES ${VESKAR_UPDATE_KEYS} DESTINATION ${CMAKE_INSTALL_DATADIR}/veskar/keys)
endif()

install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veskar)

install(FILES ${CMAKE_SOURCE_DIR}/dist/veskar.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/veskar-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME veskar.xml)
install(FILES ${CMAKE_SOURCE_DIR}/dist/icons/veskar.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/dist/icons/application-x-veskar-ipt.svg
              ${CMAKE_SOURCE_DIR}/dist/icons/application-x-veskar-tls.svg
              ${CMAKE_SOURCE_DIR}/dist/icons/application-x-veskar-rst.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes)

# Completion of commands, options and file kinds in bash (loaded on demand by bash-completion).
install(FILES ${CMAKE_SOURCE_DIR}/dist/veskar.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME veskar)

# The manual pages, compressed as Debian keeps them.
foreach(_page veskar veskar-gui veskar-mkpc)
  set(_gz ${CMAKE_BINARY_DIR}/man/${_page}.1.gz)
  add_custom_command(OUTPUT ${_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/dist/man/${_page}.1 > ${_gz}
    DEPENDS ${CMAKE_SOURCE_DIR}/dist/man/${_page}.1
    VERBATIM)
  list(APPEND _man_pages ${_gz})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${_man_pages})
install(FILES ${_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# What a Debian system expects beside every package's documents: the licence in the copyright format and
# the changelog, compressed.
install(FILES ${CMAKE_SOURCE_DIR}/dist/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veskar)
set(_changelog ${CMAKE_BINARY_DIR}/dist/changelog.gz)
add_custom_command(OUTPUT ${_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dist
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/dist/debian/changelog > ${_changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/dist/debian/changelog
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${_changelog})
install(FILES ${_changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veskar)

# The AppStream description of the desktop program (software centres list it from there); its screenshots
# are those of docs/, as published under the home page.
set(VESKAR_HOMEPAGE "https://veskar.org" CACHE STRING "The project's home page, which serves docs/ under /docs")
set(VESKAR_RELEASE_DATE "2026-12-17")
set(VESKAR_METAINFO ${CMAKE_BINARY_DIR}/dist/org.veskar.Veskar.metainfo.xml)
configure_file(${CMAKE_SOURCE_DIR}/dist/veskar.metainfo.xml ${VESKAR_METAINFO} @ONLY)
if(VESKAR_GUI)
  install(FILES ${VESKAR_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
