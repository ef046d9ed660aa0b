# Read by cpack before it packs: a Debian package links its programs against
# the shared C++ runtime, as Debian wants its libraries shared.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_VELOTAR_DYNAMIC)
    message(FATAL_ERROR "The Debian package is made from a build configured with "
                        "-DVELOTAR_DYNAMIC=ON (see the README)")
endif()
