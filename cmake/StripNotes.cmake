# Run by cpack on its staging folder, after its own strip (CPACK_PRE_BUILD_SCRIPTS): a plain
# strip keeps the compiler's .comment and the .note section, which Debian wants gone from a
# packaged program.
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(FILTER programs INCLUDE REGEX "/bin/[^/]+$")
if(NOT programs)
    message(FATAL_ERROR "no programs in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(program IN LISTS programs)
    execute_process(
        COMMAND "${CPACK_VELMARQ_STRIP}" --remove-section=.comment --remove-section=.note
            "${program}"
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()
