# A Debian package with both programs, their desktop entries, AppStream metainfo and icons:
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
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "${program_names} design the analogue signal conditioner of an electronic barometer:\n"
    "from the site elevation, the barometric span and the output voltages wanted, they compute\n"
    "the stage gains and biases and the values of R3 and of the R4 wiper to ground.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velmarq <dev@velmarq.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt draws text with whatever fontconfig finds; make sure there is one font.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core | fonts-freefont-ttf")
include(CPack)
