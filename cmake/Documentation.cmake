# What the Debian package carries beside the programs: a manual page for every man/*.1, the
# copyright file and the changelog, under the names Debian gives them. The pages and the
# changelog are compressed with `gzip -9n`: best compression, no file name and no time stamp,
# so that the bytes depend on the text alone.
include(GNUInstallDirs)
find_program(VELMARQ_GZIP gzip REQUIRED)

set(VELMARQ_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME})
file(GLOB VELMARQ_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.1)

set(compressed_man_pages)
foreach(page IN LISTS VELMARQ_MAN_PAGES)
    get_filename_component(name ${page} NAME)
    set(compressed ${PROJECT_BINARY_DIR}/man/${name}.gz)
    add_custom_command(OUTPUT ${compressed}
        COMMAND ${VELMARQ_GZIP} -9n --stdout ${page} > ${compressed}
        DEPENDS ${page}
        COMMENT "Compressing the manual page ${name}"
        VERBATIM)
    list(APPEND compressed_man_pages ${compressed})
endforeach()

set(compressed_changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${compressed_changelog}
    COMMAND ${VELMARQ_GZIP} -9n --stdout ${PROJECT_SOURCE_DIR}/packaging/changelog
        > ${compressed_changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
    COMMENT "Compressing the changelog"
    VERBATIM)
add_custom_target(velmarq_documents ALL
    DEPENDS ${compressed_man_pages} ${compressed_changelog}
    COMMENT "Manual pages and changelog for the package")
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/man ${PROJECT_BINARY_DIR}/packaging)

install(FILES ${compressed_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The version has no Debian revision, so Debian takes the package for a native one, whose
# changelog is called changelog.gz rather than changelog.Debian.gz.
install(FILES ${compressed_changelog} DESTINATION ${VELMARQ_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${VELMARQ_DOC_DIR})
