# A Debian package with both programs, the command-line designer and its man page, their desktop entries, AppStream metainfo and icons:
#   cpack --config build/release/CPackConfig.cmake
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmarq)
set(CPACK_PACKAGE_VENDOR Velmarq)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Velmarq20 and Velmarq30 design the analogue signal conditioner of an electronic barometer:\n"
    "from the site elevation, the barometric span and the output voltages wanted, they compute\n"
    "the stage gains and biases and the values of R3 and of the R4 wiper to ground.\n"
    "velmarq-design does the same from the command line, for sweeps and site lists, with\n"
    "standard resistor values for R3 and the output error they leave.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velmarq <dev@velmarq.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt draws text with whatever fontconfig finds; make sure there is one font.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core | fonts-freefont-ttf")
include(CPack)
