# `cmake --install` into a scratch prefix: the programs, the help file where the
# installed editor looks for it, the desktop entry, the icon and the manual page in their
# places; the installed programs run from there, and the editor names the installed help.
# Run by CTest with -DBUILD_DIR=... -DPREFIX=... -DWITH_GUI=ON|OFF.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${errors}")
endif()

set(expected bin/depthforge-cli share/man/man1/depthforge-cli.1)
if(WITH_GUI)
  list(APPEND expected bin/depthforge "share/depthforge/Vantor help.html" share/applications/depthforge.desktop
       share/icons/hicolor/scalable/apps/depthforge.svg)
endif()
foreach(f IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

execute_process(COMMAND "${PREFIX}/bin/depthforge-cli" --version RESULT_VARIABLE result OUTPUT_VARIABLE out)
if(NOT result EQUAL 0 OR NOT out MATCHES "^depthforge-cli [0-9]")
  message(FATAL_ERROR "the installed depthforge-cli does not run: ${out}")
endif()
if(WITH_GUI)
  execute_process(COMMAND "${PREFIX}/bin/depthforge" --version RESULT_VARIABLE result OUTPUT_VARIABLE out)
  if(NOT result EQUAL 0 OR NOT out MATCHES "Help file: ${PREFIX}/share/depthforge/Vantor help.html")
    message(FATAL_ERROR "the installed editor does not find its help: ${out}")
  endif()
endif()
# The manual page is roff that man reads: every command has its section, and every option
# a command's --help lists is on the page (in roff, each - written \-).
file(READ "${PREFIX}/share/man/man1/depthforge-cli.1" page)
foreach(section info export apply decimate grid render contour diff profile channel)
  if(NOT page MATCHES "\\.SS ${section}")
    message(FATAL_ERROR "the manual page has no section for ${section}")
  endif()
  execute_process(COMMAND "${PREFIX}/bin/depthforge-cli" ${section} --help RESULT_VARIABLE result OUTPUT_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "depthforge-cli ${section} --help failed")
  endif()
  string(REGEX MATCHALL "--[a-z][a-z-]*" options "${out}")
  list(REMOVE_DUPLICATES options)
  foreach(option IN LISTS options)
    string(REPLACE "-" "\\-" roff "${option}")
    string(FIND "${page}" "${roff}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the manual page does not name ${option} of ${section}")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
