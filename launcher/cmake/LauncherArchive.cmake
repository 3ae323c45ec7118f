# launcher_attach_archive(<target> OUTPUT <program file> ARCHIVE <archive file>)
# Adds <target>, which builds <program file>: the bare launcher (target launcher-bare)
# carrying <archive file>. Rebuilt when either changes.
set(LAUNCHER_ATTACH_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/AttachArchive.cmake CACHE INTERNAL "")

function(launcher_attach_archive target)
  cmake_parse_arguments(A "" "OUTPUT;ARCHIVE" "" ${ARGN})
  add_custom_command(OUTPUT ${A_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:launcher-bare> -DARCHIVE=${A_ARCHIVE}
            -DOUTPUT=${A_OUTPUT} -P ${LAUNCHER_ATTACH_SCRIPT}
    DEPENDS launcher-bare ${A_ARCHIVE} ${LAUNCHER_ATTACH_SCRIPT}
    COMMENT "Attaching the archive to ${A_OUTPUT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${A_OUTPUT})
endfunction()
