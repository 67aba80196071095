# Install rules and the Debian package (cpack -G DEB).
include(GNUInstallDirs)

# The man page carries the project version.
configure_file(${CMAKE_SOURCE_DIR}/doc/korvale.1.in ${CMAKE_BINARY_DIR}/doc/korvale.1 @ONLY)
set(KORVALE_MAN_PAGE ${CMAKE_BINARY_DIR}/doc/korvale.1)
find_program(GZIP_PROGRAM gzip)
if(GZIP_PROGRAM)
  # Compressed without a time stamp, so the package is the same on every build.
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/korvale.1.gz
                     COMMAND ${GZIP_PROGRAM} -9 -n -c ${KORVALE_MAN_PAGE} > ${CMAKE_BINARY_DIR}/doc/korvale.1.gz
                     DEPENDS ${KORVALE_MAN_PAGE} VERBATIM)
  add_custom_target(korvale_man_page ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/korvale.1.gz)
  set(KORVALE_MAN_PAGE ${CMAKE_BINARY_DIR}/doc/korvale.1.gz)
endif()

install(TARGETS korvale RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# bldtool turns the image sources below into screen images.
install(TARGETS bldtool RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/korvale)
install(FILES ${KORVALE_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md CHANGELOG.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The default files of a working directory (also built into the program)
# and the readable sources of the screen images.
file(GLOB KORVALE_DATA_SOURCES ${CMAKE_SOURCE_DIR}/data/*.txt)
install(FILES ${KORVALE_DATA_SOURCES} data/SETUP1.KVL data/SETUP2.KVL data/KVL_BKGR.BLD data/KVL_NMNU.BLD
        DESTINATION ${CMAKE_INSTALL_DATADIR}/korvale)

set(CPACK_PACKAGE_NAME korvale)
set(CPACK_PACKAGE_VENDOR "the korvale authors")
set(CPACK_PACKAGE_CONTACT "the korvale authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VFR navigation exercises for flying instructors")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "In an 80x25 colour text screen, driven by the function keys, build a VFR navigation exercise, get its "
       "flight plan computed from the wind triangle, print it and blank forms for students, store and load "
       "exercise files, make random exercises, mark a student's flight plan and run interpolation exercises.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# What running needs, whether linked or loaded only when a printout needs it,
# and the PDF font; dpkg-shlibdeps (dpkg-dev) adds the linked libraries with
# their versions.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libncursesw6, zlib1g, libcups2, libfontconfig1, fonts-dejavu-core")
find_program(DPKG_SHLIBDEPS_PROGRAM dpkg-shlibdeps)
if(DPKG_SHLIBDEPS_PROGRAM)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
