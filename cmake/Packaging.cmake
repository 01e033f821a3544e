# The Debian package (cpack -G DEB from a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr; scripts/package.sh does both).

set(CPACK_PACKAGE_NAME kumoroku)
set(CPACK_PACKAGE_VENDOR "Aoba Sorano")
set(CPACK_PACKAGE_CONTACT "Aoba Sorano <aoba@kumoroku.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PROJECT_HOMEPAGE_URL}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "search tool for Japanese dial-up ISP fee plans")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Kumoroku searches a shipped data file of the dial-up fee plans of\n"
  "Japanese Internet providers. On four pages of its window the user states\n"
  "conditions (area code of an access point, monthly and joining fees,\n"
  "included hours, modem, ISDN and PIAFS speeds, home page space) and gets a\n"
  "sortable list of the matching plans; a row opens the provider's home page.\n"
  "The command kumoroku-search runs the same search from a command line.")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows draw their Japanese texts with this font.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

include(CPack)
