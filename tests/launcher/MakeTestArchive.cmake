# Makes the launcher tests' known archive:
#   cmake -DOUTPUT=<file> -P MakeTestArchive.cmake
# An uncompressed tar of generated text, so it holds NUL bytes, CR LF pairs and UTF-8,
# spans several of the launcher's 1 MiB copy blocks and ends inside one.
get_filename_component(dir "${OUTPUT}" DIRECTORY)
set(work "${dir}/test-archive-content")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
string(REPEAT "0123456789 depth;easting;northing äöü ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n" 40000 text)
file(WRITE "${work}/depths.txt" "${text}")
file(WRITE "${work}/notes.txt" "known archive of the launcher tests\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${OUTPUT}" --format=paxr
                        "--mtime=2024-01-01 00:00:00 UTC" depths.txt notes.txt
                WORKING_DIRECTORY "${work}" RESULT_VARIABLE result)
file(REMOVE_RECURSE "${work}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Could not make ${OUTPUT}")
endif()
