# `make package` (cpack in the build folder): a Debian package of what
# `cmake --install` puts in place, installable with `apt install ./netkessel_*.deb`.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME netkessel)
set(CPACK_PACKAGE_VENDOR "Netkessel developers")
set(CPACK_PACKAGE_CONTACT "Netkessel developers <netkessel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personal database of web sites")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Netkessel keeps one record per web site, shown as a book with letter tabs,\n"
  "sorted by any field, filtered, searched and charted, exchanged with\n"
  "browsers' bookmark files, text and dBase files, printed as reports and\n"
  "labels. Records live in dBase tables other tools can read; nkdb works on\n"
  "them from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Plug-ins Qt loads at run time, which no linked library names: the SVG icon
# engine for the program's icon.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
include(CPack)
