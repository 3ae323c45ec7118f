# The libraries of the Windows cross-build (cmake/mingw-w64.cmake), all linked statically
# into the one program:
#  - fmt (in its header-only mode), CLI11, nlohmann-json and fast_float: the host's Debian
#    headers, which hold nothing of the platform. Only their own folders are put on the
#    include path (links in the build folder), never the host's whole include folder, whose
#    C library headers are not MinGW's.
#  - zlib: Debian's libz-mingw-w64-dev, its static library.
#  - GoogleTest: built from the sources Debian's libgtest-dev ships.
#  - shapelib: its released sources under third_party/shapelib (the top CMakeLists).
# GDAL and PROJ have no MinGW build in Debian: the Windows program is built without them
# and says, for a format they read, which build of Depthforge reads it.
set(DF_HOST_HEADERS /usr/include CACHE PATH "Where the host's header-only libraries are (Debian: /usr/include)")
set(DF_GTEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian: libgtest-dev)")

set(df_header_links ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${df_header_links})
foreach(folder fmt CLI nlohmann fast_float)
  if(NOT IS_DIRECTORY ${DF_HOST_HEADERS}/${folder})
    message(FATAL_ERROR "The Windows build needs the headers ${DF_HOST_HEADERS}/${folder} "
                        "(Debian: libfmt-dev libcli11-dev nlohmann-json3-dev libfast-float-dev)")
  endif()
  file(CREATE_LINK ${DF_HOST_HEADERS}/${folder} ${df_header_links}/${folder} SYMBOLIC)
endforeach()

add_library(df_host_headers INTERFACE)
target_include_directories(df_host_headers SYSTEM INTERFACE ${df_header_links})
add_library(fmt::fmt ALIAS df_host_headers)
add_library(CLI11::CLI11 ALIAS df_host_headers)
add_library(nlohmann_json::nlohmann_json ALIAS df_host_headers)
# fmt compiled into every unit that formats: no library to link.
target_compile_definitions(df_host_headers INTERFACE FMT_HEADER_ONLY=1)

set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

if(NOT IS_DIRECTORY ${DF_GTEST_SOURCES}/googlemock)
  message(FATAL_ERROR "The Windows build's tests need GoogleTest's sources in ${DF_GTEST_SOURCES} (Debian: libgtest-dev)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${DF_GTEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
