# Read by cpack before it packs.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
# A Debian package links its programs against the shared C++ runtime, as
# Debian wants its libraries shared.
if(NOT CPACK_VELOTAR_DYNAMIC)
    message(FATAL_ERROR "The Debian package is made from a build configured with "
                        "-DVELOTAR_DYNAMIC=ON (see the README)")
endif()
# Every time in the package (the files' and the archives' own) is the time of
# the source's last change, so that two packs of one source are the same
# bytes wherever and whenever they are made. A SOURCE_DATE_EPOCH given in the
# environment wins; else the last commit that touched the source tree, and
# where git cannot tell (no git, an exported tree, a checkout git refuses to
# read) the date of the changelog's latest entry, as Debian's own tools take
# it.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    execute_process(COMMAND git -C "${CPACK_VELOTAR_SOURCE_DIR}" log -1 --format=%ct -- .
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE failed ERROR_QUIET)
    if(failed OR NOT epoch MATCHES "^[0-9]+$")
        execute_process(COMMAND dpkg-parsechangelog -l "${CPACK_VELOTAR_SOURCE_DIR}/packaging/changelog"
                                -STimestamp
                        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                        RESULT_VARIABLE failed)
    endif()
    if(failed OR NOT epoch MATCHES "^[0-9]+$")
        message(FATAL_ERROR "Cannot tell the date of the source's last change: set "
                            "SOURCE_DATE_EPOCH")
    endif()
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
