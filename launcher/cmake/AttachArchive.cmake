# Makes a launcher that carries an archive: OUTPUT = PROGRAM's bytes, the archive's bytes,
# then the 40-byte trailer "DFARCHIVE:<byte count, 20 digits>:DFARCHIVE" by which the
# launcher finds it (src/carriedArchive.h). Run after linking (and after any strip, which
# would drop appended bytes).
#   cmake -DPROGRAM=<bare launcher> -DARCHIVE=<archive> -DOUTPUT=<launcher> -P AttachArchive.cmake
foreach(var PROGRAM ARCHIVE OUTPUT)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "AttachArchive.cmake: ${var} is not set")
  endif()
endforeach()
if(NOT EXISTS "${ARCHIVE}" OR IS_DIRECTORY "${ARCHIVE}")
  message(FATAL_ERROR "The archive to attach does not exist or is no file: ${ARCHIVE}")
endif()

file(SIZE "${PROGRAM}" program_size)
file(SIZE "${ARCHIVE}" archive_size)
string(LENGTH "${archive_size}" digits)
math(EXPR padding "20 - ${digits}")
string(REPEAT "0" ${padding} zeros)

# Written beside the result and renamed at the end, so an interrupted run leaves no
# launcher with a cut-off archive.
set(part "${OUTPUT}.part")
execute_process(COMMAND "${CMAKE_COMMAND}" -E cat "${PROGRAM}" "${ARCHIVE}"
                OUTPUT_FILE "${part}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${part}")
  message(FATAL_ERROR "Could not copy ${PROGRAM} and ${ARCHIVE} into ${part}")
endif()
file(APPEND "${part}" "DFARCHIVE:${zeros}${archive_size}:DFARCHIVE")

file(SIZE "${part}" written)
math(EXPR expected "${program_size} + ${archive_size} + 40")
if(NOT written EQUAL expected)
  file(REMOVE "${part}")
  message(FATAL_ERROR "${part} has ${written} bytes, expected ${expected}")
endif()
file(CHMOD "${part}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                                 GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(RENAME "${part}" "${OUTPUT}")
