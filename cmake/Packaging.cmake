# Installation as a Linux desktop program, and its Debian package.
#
#   cmake --install BUILD --prefix ~/.local      into a prefix
#   cd BUILD && cpack -G DEB                     abc_VERSION_ARCH.deb
#
# Besides the program (installed by shell/CMakeLists.txt) this installs the
# menu entry, the icon at the theme's usual sizes, the manual page and the
# licence texts.
include(GNUInstallDirs)

set(ABC_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")
set(ABC_PACKAGING_OUT "${PROJECT_BINARY_DIR}/packaging")

# The icon theme's PNG icons are made at build time from the icon built into
# the program, so the menu and the window show the same picture.
add_executable(abc-icon-png "${ABC_PACKAGING_DIR}/icon_png.cpp")
target_link_libraries(abc-icon-png PRIVATE abc_png)

set(ABC_ICON_SIZES 16 22 24 32 48 64 128 256)
set(ABC_PACKAGING_OUTPUTS "")
foreach(size IN LISTS ABC_ICON_SIZES)
  set(icon_dir "${ABC_PACKAGING_OUT}/icons/${size}x${size}")
  set(icon "${icon_dir}/abc.png")
  add_custom_command(
    OUTPUT "${icon}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${icon_dir}"
    COMMAND abc-icon-png ${size} "${icon}"
    DEPENDS abc-icon-png
    COMMENT "Icon ${size}x${size}"
    VERBATIM)
  list(APPEND ABC_PACKAGING_OUTPUTS "${icon}")
  install(FILES "${icon}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()

# Manual pages are installed compressed, as Debian does; -n leaves the name
# and time out of the header so that the same page gives the same bytes.
find_program(ABC_GZIP gzip)
set(ABC_MAN_SOURCE "${ABC_PACKAGING_DIR}/abc.6")
if(ABC_GZIP)
  set(ABC_MAN_PAGE "${ABC_PACKAGING_OUT}/abc.6.gz")
  add_custom_command(
    OUTPUT "${ABC_MAN_PAGE}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${ABC_PACKAGING_OUT}"
    COMMAND "${ABC_GZIP}" -9 -n -c "${ABC_MAN_SOURCE}" > "${ABC_MAN_PAGE}"
    DEPENDS "${ABC_MAN_SOURCE}"
    COMMENT "Compressing the manual page"
    VERBATIM)
  list(APPEND ABC_PACKAGING_OUTPUTS "${ABC_MAN_PAGE}")
else()
  set(ABC_MAN_PAGE "${ABC_MAN_SOURCE}")
endif()

add_custom_target(abc-packaging-files ALL DEPENDS ${ABC_PACKAGING_OUTPUTS})

install(FILES "${ABC_PACKAGING_DIR}/abc.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
# The original picture, for menus and window managers that still read
# share/pixmaps.
install(FILES "${PROJECT_SOURCE_DIR}/assets/icon/abc.xpm" DESTINATION "${CMAKE_INSTALL_DATADIR}/pixmaps")
install(FILES "${ABC_MAN_PAGE}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/assets/pictures/LICENSE-fonts.txt"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/abc")

# The Debian package. Its library dependencies are read from the program by
# dpkg-shlibdeps (package dpkg-dev), so they name the packages of the system
# that built it. The fonts are added by hand: the program finds its sans face
# through fontconfig at run time, which no library link shows.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME abc)
set(CPACK_PACKAGE_VENDOR "the abc developers")
set(CPACK_PACKAGE_CONTACT "abc developers <abc@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small animated typographic piece for the desktop")
# Debian wants the long description wrapped; each line break here becomes a
# continuation line of the control file.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "A black backdrop covers the screen; in front of it an 800 x 600 window"
       "shows a resting letter a and the word cbb turning, pulsing and jittering"
       "at ten frames a second. The arrows move the letter, F1 shows a short help"
       "in French and Escape ends the piece.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "abc developers <abc@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")
include(CPack)
