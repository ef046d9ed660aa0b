# The Debian package: cpack -G DEB in the build folder (see the README).
# Its files are what cmake --install puts under /usr: the programs, the
# manual pages, and README, licence, copyright and changelog in
# /usr/share/doc/velotar.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velotar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_VENDOR "The VELO-TAR developers")
set(CPACK_PACKAGE_CONTACT "The VELO-TAR developers <velotar@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The VELO-TAR developers <velotar@example.org>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
# The libraries the programs link, found by dpkg-shlibdeps; the build must
# link them all dynamically (packaging/cpack_checks.cmake).
set(CPACK_VELOTAR_DYNAMIC ${VELOTAR_DYNAMIC})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_checks.cmake)
# Where cpack finds the date of the source's last change.
set(CPACK_VELOTAR_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The synopsis is the project's description; CPack indents these lines.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "VELO-TAR is an 80x25 colour text-mode menu that keeps the start parameters
of the two packet-radio driver programs PCTNC and TFPCX, shows them in two
framed panels, lets the operator step them through fixed lists and save
them, and starts the drivers with one key, or by itself after a countdown,
through a batch file run by its own small command interpreter.

The drivers themselves are not part of this package: programs or wrapper
scripts named pctnc and tfpcx are looked up in the current directory and
along PATH.")
include(CPack)
