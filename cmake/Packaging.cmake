# A Debian package with the windowed programs, the command-line designer, their desktop entries,
# AppStream metainfo, icons, manual pages, copyright file and changelog:
#   cpack --config build/release/CPackConfig.cmake
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmarq)
set(CPACK_PACKAGE_VENDOR Velmarq)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Every program of the edition list: "Velmarq20 and Velmarq30".
list(TRANSFORM VELMARQ_EDITIONS PREPEND ${VELMARQ_PROGRAM_PREFIX} OUTPUT_VARIABLE programs)
list(POP_BACK programs last_program)
if(programs)
    string(JOIN ", " program_names ${programs})
    string(APPEND program_names " and ${last_program}")
else()
    set(program_names ${last_program})
endif()
# Debian shows at most 80 columns of the long description, one leading blank included.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Design the analogue signal conditioner of an electronic barometer: from the\n"
    "site elevation, the barometric span and the output voltages wanted, compute\n"
    "the stage gains and biases and the values of R3 and of the R4 wiper to ground.\n"
    "Windowed programs: ${program_names}.\n"
    "velmarq-design does the same from the command line, for sweeps and site\n"
    "lists, with standard resistor values for R3 and the output error they leave.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velmarq <dev@velmarq.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_STRIP_FILES ON)
set(CPACK_VELMARQ_STRIP "${CMAKE_STRIP}")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/StripNotes.cmake)
# The libraries the programs link come from dpkg-shlibdeps (dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt draws text with whatever fontconfig finds; make sure there is one font.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core | fonts-freefont-ttf")
include(${CMAKE_CURRENT_LIST_DIR}/Documentation.cmake)
include(CPack)
