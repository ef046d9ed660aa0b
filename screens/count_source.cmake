# Counts the lines and bytes of the program's sources and writes them as the
# definitions screens/source_size.h declares. Run at build time with
#   -DSOURCE_DIR=<top of the sources> -DFOLDERS=<folder,folder,...>
#   -DOUTPUT=<source file> -DSTAMP=<file touched on every count>
# A line is counted at every line feed, and once more for a last line that has
# none. Folders named testing hold the tests' stand-ins, which are no part of
# the program, and are not counted. The source file is rewritten only when
# the figures change.

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
string(REPLACE "," ";" folders "${FOLDERS}")
set(patterns)
foreach(folder IN LISTS folders)
    list(APPEND patterns "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
endforeach()
file(GLOB_RECURSE sources ${patterns})

set(lines 0)
set(bytes 0)
foreach(source IN LISTS sources)
    file(RELATIVE_PATH relative "${SOURCE_DIR}" "${source}")
    if(relative MATCHES "(^|/)testing/")
        continue()
    endif()
    file(SIZE "${source}" size)
    math(EXPR bytes "${bytes} + ${size}")
    if(size EQUAL 0)
        continue()
    endif()
    file(READ "${source}" text)
    string(REGEX REPLACE "[^\n]+" "" line_feeds "${text}")
    string(LENGTH "${line_feeds}" count)
    string(LENGTH "${text}" text_length)
    math(EXPR last "${text_length} - 1")
    string(SUBSTRING "${text}" ${last} 1 last_char)
    if(NOT last_char STREQUAL "\n")
        math(EXPR count "${count} + 1")
    endif()
    math(EXPR lines "${lines} + ${count}")
endforeach()

set(source "// Generated at build time: the size of the program's own source.

#include \"screens/source_size.h\"

namespace vt {

const long kSourceLines = ${lines};
const long kSourceBytes = ${bytes};

} // namespace vt
")
file(TOUCH "${STAMP}")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" previous)
    if(previous STREQUAL source)
        return()
    endif()
endif()
file(WRITE "${OUTPUT}" "${source}")
