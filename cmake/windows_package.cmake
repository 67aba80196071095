# The Windows packages (cpack -G ZIP, cpack -G NSIS in the windows build):
# korvale.exe, the PDF font with its licence, the README and the LICENSE in
# one folder; the installer adds a Start-menu entry (korvale.exe opens its
# own console window at 80x25) and puts the folder on the user's PATH.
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
# The installer is the project's own script (cmake/nsis/NSIS.template.in):
# a per-user install whatever rights it runs with, a Start-menu entry that
# starts the installed program, the install folder on the user's PATH, and
# an uninstaller that takes away exactly what was added. CPack's stock
# script installs for all users when it sees an administrator, links the
# program under bin\, and rewrites PATH through strings that cut it short.
list(PREPEND CPACK_MODULE_PATH ${CMAKE_SOURCE_DIR}/cmake/nsis)
set(CPACK_KORVALE_PROGRAM korvale.exe)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY korvale)
set(CPACK_NSIS_DISPLAY_NAME korvale)
set(CPACK_NSIS_PACKAGE_NAME "korvale ${PROJECT_VERSION}")
set(CPACK_NSIS_MUI_ICON ${CMAKE_SOURCE_DIR}/cmake/windows/korvale.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_SOURCE_DIR}/cmake/windows/korvale.ico)
set(CPACK_NSIS_EXECUTABLE ${CMAKE_MAKENSIS_PROGRAM})
include(CPack)
