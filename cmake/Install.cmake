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
if(VESKAR_GUI)
  install(TARGETS veskar-gui RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The programs look for these beside bin/ (../share/veskar/refdata), so the prefix may move.
install(FILES ${CMAKE_BINARY_DIR}/refdata/checklist.dat ${CMAKE_BINARY_DIR}/refdata/edition.dat
              ${CMAKE_BINARY_DIR}/refdata/filter.dat ${CMAKE_BINARY_DIR}/refdata/package.dat
        DESTINATION ${CMAKE_INSTALL_DATADIR}/veskar/refdata)

# The desktop program looks for the manual in ../share/doc/veskar as well as in docs/ beside itself.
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
