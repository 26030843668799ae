# SPDX-License-Identifier: Apache-2.0
# make deb: the install layout (Install.cmake) as the Debian package veskar_VERSION_ARCH.deb, its Depends
# taken from the libraries the programs and the printing module link (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veskar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "software licence audit of Windows PCs")
# The long description only: CPack puts the summary above it as the synopsis.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Veskar finds the programs installed on Windows PCs (this computer, an offline\n"
  "Windows system, a Wine prefix or a disk image), collects the scans of an\n"
  "organisation, compares the installations with the licences owned and reports\n"
  "the unlicensed copies and the illegal-copy rate. It reads and writes the IPT,\n"
  "TLS and RST files of the Windows clients.\n"
  "\n"
  "The package holds the command veskar, the desktop program veskar-gui, the\n"
  "sample reference data and veskar-mkpc, which builds sample PCs to scan.")
set(VESKAR_MAINTAINER "Veskar maintainers <maintainers@users.noreply.c-seed-92db4f67.example>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${VESKAR_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VESKAR_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded when first needed (the update, a disk image scan, the workbook export), so not seen by shlibdeps;
# without them the rest of the program works and the feature says what is missing.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcurl4, libtsk19, libxlsxwriter4")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
