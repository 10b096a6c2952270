# The Debian package: the installed layout of install/CMakeLists.txt under
# /usr. `make package` builds it from the package preset with
# `cpack --preset package` into build/package/sealdesk_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sealdesk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The sealdesk developers")
set(CPACK_PACKAGE_CONTACT "The sealdesk developers <sealdesk@vexabox.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "exchange encrypted messages and files with peers")
set(CPACK_PACKAGE_DESCRIPTION
    "Vexa Box Encryption seals messages and files from one of your identities
to a peer, and opens what peers sealed to you, with public-key authenticated
encryption (X25519 with XSalsa20-Poly1305).

The package holds the desktop program sealdesk and the console program
sealtool, which keeps the keys and seals and opens messages.")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
# A Debian package installs under /usr, whatever prefix the build was
# configured with.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# install/strip: the installed programs without their symbol tables.
set(CPACK_STRIP_FILES TRUE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The library dependencies, read from the programs by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The help page opens in the desktop's viewer through xdg-open; without it
# the program shows the page's path instead. A session with Wayland alone
# needs the toolkit's Wayland platform.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-wayland")

include(CPack)
