# The Windows packages (cpack -G ZIP, cpack -G NSIS in the windows build):
# korvale.exe, the PDF font with its licence, the README and the LICENSE in
# one folder; the installer adds a Start-menu entry (korvale.exe opens its
# own console window at 80x25).
set(KORVALE_FONT_LICENCE /usr/share/doc/fonts-dejavu-core/copyright CACHE FILEPATH "The licence of the font")

install(TARGETS korvale RUNTIME DESTINATION .)
install(FILES ${KORVALE_FONT_FILE} DESTINATION .)
install(FILES ${KORVALE_FONT_LICENCE} DESTINATION . RENAME DejaVuSansMono-LICENSE.txt)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_PACKAGE_NAME korvale)
set(CPACK_PACKAGE_VENDOR "the korvale authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VFR navigation exercises for flying instructors")
set(CPACK_PACKAGE_FILE_NAME korvale-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY korvale)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR ZIP NSIS)
# The Start-menu entry: korvale.exe, labelled korvale.
set(CPACK_PACKAGE_EXECUTABLES korvale korvale)
set(CPACK_NSIS_DISPLAY_NAME korvale)
set(CPACK_NSIS_PACKAGE_NAME "korvale ${PROJECT_VERSION}")
set(CPACK_NSIS_INSTALLED_ICON_NAME korvale.exe)
# A 64-bit installer, as the program is (it needs no 32-bit Windows layer),
# that a user runs for themself, without administrator rights.
set(CPACK_NSIS_DEFINES "Unicode true\n  Target amd64-unicode\n  RequestExecutionLevel user")
set(CPACK_NSIS_INSTALL_ROOT "$LOCALAPPDATA\\\\Programs")
set(CPACK_NSIS_EXECUTABLE ${CMAKE_MAKENSIS_PROGRAM})
include(CPack)
