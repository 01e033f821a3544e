# cmake -P: writes the AppStream metainfo from its template, with the
# screenshot's size read from the PNG the build made (its IHDR chunk: width
# and height, four bytes each, big-endian, from byte 16).
#   -DTEMPLATE= -DOUTPUT= -DSCREENSHOT= -DKUMOROKU_APP_ID= -DPROJECT_VERSION=
#   -DKUMOROKU_RELEASE_DATE= -DPROJECT_HOMEPAGE_URL=
file(READ ${SCREENSHOT} header OFFSET 16 LIMIT 8 HEX)
string(SUBSTRING ${header} 0 8 width)
string(SUBSTRING ${header} 8 8 height)
math(EXPR KUMOROKU_SCREENSHOT_WIDTH "0x${width}")
math(EXPR KUMOROKU_SCREENSHOT_HEIGHT "0x${height}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
