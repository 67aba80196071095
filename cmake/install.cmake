# Install rules and the Debian package (cpack -G DEB).
if(WIN32)
  include(${CMAKE_SOURCE_DIR}/cmake/windows_package.cmake)
  return()
endif()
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
# and the readable sources of the screen images. They stand in a folder of
# their own: installed with the prefix ~/.local, share/korvale is also the
# default working directory, whose settings they must not replace.
file(GLOB KORVALE_DATA_SOURCES ${CMAKE_SOURCE_DIR}/data/*.txt)
install(FILES ${KORVALE_DATA_SOURCES} data/SETUP1.KVL data/SETUP2.KVL data/KVL_BKGR.BLD data/KVL_NMNU.BLD
        DESTINATION ${CMAKE_INSTALL_DATADIR}/korvale/defaults)

# The Debian package's own documents: the copyright file (machine-readable,
# the licence text of LICENSE) and a changelog in Debian's format that points
# to CHANGELOG.md. Both name the maintainer, who packagers set.
set(KORVALE_PACKAGE_MAINTAINER "korvale maintainers <korvale@example.org>"
    CACHE STRING "The Debian package's maintainer, as \"Name <address>\"")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE KORVALE_LICENSE_LINES)
list(POP_FRONT KORVALE_LICENSE_LINES)  # the title "MIT License"
set(KORVALE_LICENSE_TEXT "")
set(KORVALE_COPYRIGHT_HOLDERS "")
foreach(line IN LISTS KORVALE_LICENSE_LINES)
  if(line MATCHES "^Copyright \\(c\\) (.*)$")
    set(KORVALE_COPYRIGHT_HOLDERS "${CMAKE_MATCH_1}")
  elseif(line STREQUAL "")
    string(APPEND KORVALE_LICENSE_TEXT " .\n")
  else()
    string(APPEND KORVALE_LICENSE_TEXT " ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "^( \\.\n)+" "" KORVALE_LICENSE_TEXT "${KORVALE_LICENSE_TEXT}")
file(WRITE ${CMAKE_BINARY_DIR}/doc/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: korvale\n\n"
     "Files: *\n"
     "Copyright: ${KORVALE_COPYRIGHT_HOLDERS}\n"
     "License: Expat\n"
     "${KORVALE_LICENSE_TEXT}")
# The changelog's date: SOURCE_DATE_EPOCH when set, so a package can be
# rebuilt byte for byte, else the time of configuring.
string(TIMESTAMP KORVALE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${CMAKE_BINARY_DIR}/doc/changelog
     "korvale (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
     "  * Version ${PROJECT_VERSION}; CHANGELOG.md in this folder tells what changed.\n\n"
     " -- ${KORVALE_PACKAGE_MAINTAINER}  ${KORVALE_CHANGELOG_DATE}\n")
# debhelper (debian/rules) installs both from debian/ instead.
option(KORVALE_DEBIAN_DOCS "Install Debian's copyright and changelog.gz into the documents folder" ON)
if(NOT KORVALE_DEBIAN_DOCS)
elseif(GZIP_PROGRAM)
  install(FILES ${CMAKE_BINARY_DIR}/doc/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
                     COMMAND ${GZIP_PROGRAM} -9 -n -c ${CMAKE_BINARY_DIR}/doc/changelog > ${CMAKE_BINARY_DIR}/doc/changelog.gz
                     DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog VERBATIM)
  add_custom_target(korvale_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${CMAKE_BINARY_DIR}/doc/copyright ${CMAKE_BINARY_DIR}/doc/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME korvale)
set(CPACK_PACKAGE_VENDOR "the korvale authors")
set(CPACK_PACKAGE_CONTACT "${KORVALE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VFR navigation exercises for flying instructors")
# Lines of at most 80 columns, as Debian's control files want them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "In an 80x25 colour text screen, driven by the function keys, build a VFR\n"
       "navigation exercise, get its flight plan computed from the wind triangle,\n"
       "print it and blank forms for students, store and load exercise files, make\n"
       "random exercises, mark a student's flight plan and run interpolation\n"
       "exercises. Batch commands print flight plans, forms and answer sheets and\n"
       "mark a whole class from a CSV file.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The PDF font, and what running needs, whether linked or loaded only when a
# printout needs it. dpkg-shlibdeps (dpkg-dev) finds the libraries of the
# program and of both modules with their versions; without it they are named
# here.
find_program(DPKG_SHLIBDEPS_PROGRAM dpkg-shlibdeps)
if(DPKG_SHLIBDEPS_PROGRAM)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
else()
  # The program links only ncurses' terminfo part; the C++ runtime is its
  # own unless it is built with the shared one.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libtinfo6, zlib1g, libcups2, libfontconfig1, libqrencode4, fonts-dejavu-core")
  if(NOT KORVALE_MODULES_USE_PROGRAM_RUNTIME)
    string(PREPEND CPACK_DEBIAN_PACKAGE_DEPENDS "libgcc-s1, libstdc++6, ")
  endif()
endif()
include(CPack)
