# The Debian package (`make deb`): CPack's Debian generator on the `deb`
# preset's tree, which installs into /usr. Its dependencies are computed
# from the binaries by dpkg-shlibdeps, so they follow what we link; what
# the binaries only read at run time (a CJK font, Qt's Chinese texts) is
# named here.

set(PELORUN_MAINTAINER "Pelorun developers <pelorun@example.org>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelorun)
set(CPACK_PACKAGE_VENDOR "Pelorun")
set(CPACK_PACKAGE_CONTACT ${PELORUN_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "device upgrade over a USB-to-serial line (window and command-line flasher)")
set(CPACK_PACKAGE_DESCRIPTION
    "Writes the device's host firmware (.JV) and its remote-control data (.dat)\n\
block by block over a USB-to-serial adapter, with a log and a progress bar.\n\
pelorun is the window for the operator at a bench; pelorun-flash is the\n\
command-line flasher for scripts and factory lines; pelorun-sim plays the\n\
device on a pseudo-terminal and pelorun-make-samples writes sample upgrade\n\
files, so all of it runs without hardware.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # pelorun_<version>_amd64.deb
set(CPACK_DEBIAN_PACKAGE_RELEASE "")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Without a CJK font every Chinese text of the window is drawn as boxes;
# without Qt's translations its file dialog and buttons are in English.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-arphic-uming | fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/postinst
    ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The copyright file in Debian's machine-readable form, from LICENSE: the
# license's text stands once, in the repository's own file.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE PELORUN_LICENSE)
if(NOT PELORUN_LICENSE MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE: no 'Copyright (c) ...' line followed by the license's text")
endif()
set(PELORUN_COPYRIGHT ${CMAKE_MATCH_1})
string(REPLACE "\n\n" "\n.\n" PELORUN_LICENSE_TEXT "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " PELORUN_LICENSE_TEXT " ${PELORUN_LICENSE_TEXT}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)

# The changelog names the version the package gets: a new version without
# its entry would ship a changelog that says another.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog PELORUN_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT PELORUN_CHANGELOG_TOP MATCHES "^pelorun \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins '${PELORUN_CHANGELOG_TOP}': "
                      "give version ${PROJECT_VERSION} its entry at the top")
endif()
# A package without a Debian revision is native, and its changelog is
# changelog.gz; compressed without a time stamp, as Debian keeps it.
set(PELORUN_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/changelog)
add_custom_command(OUTPUT ${PELORUN_CHANGELOG}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog ${PELORUN_CHANGELOG}
  COMMAND gzip -9nf ${PELORUN_CHANGELOG}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(pelorun_changelog ALL DEPENDS ${PELORUN_CHANGELOG}.gz)
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright ${PELORUN_CHANGELOG}.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(CPack)
