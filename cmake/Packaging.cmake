# The Debian package (`make deb`): CPack's Debian generator on the `deb`
# preset's tree, which installs into /usr. Its dependencies are computed
# from the binaries by dpkg-shlibdeps, so they follow what we link.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelorun)
set(CPACK_PACKAGE_VENDOR "Pelorun")
set(CPACK_PACKAGE_CONTACT "Pelorun developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "device upgrade over a USB-to-serial line (window and command-line flasher)")
set(CPACK_PACKAGE_DESCRIPTION
    "Writes the device's host firmware (.JV) and its remote-control data (.dat)\n\
block by block over a USB-to-serial adapter, with a log and a progress bar.\n\
pelorun is the window for the operator at a bench; pelorun-flash is the\n\
command-line flasher for scripts and factory lines; pelorun-sim plays the\n\
device on a pseudo-terminal, so all of it runs without hardware.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # pelorun_<version>_amd64.deb
set(CPACK_DEBIAN_PACKAGE_RELEASE "")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/postinst
    ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
