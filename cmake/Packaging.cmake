# Installation as a Linux desktop program:
#
#   cmake --install BUILD --prefix ~/.local
#
# Besides the program (installed by shell/CMakeLists.txt to
# ABC_INSTALL_BINDIR) this installs the menu entry, the AppStream metadata
# software centres list the program by, the icon at the theme's usual sizes,
# the manual page and the licence texts. The Debian package is built from
# debian/ with dpkg-buildpackage, which runs this same installation.

set(ABC_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")
set(ABC_PACKAGING_OUT "${PROJECT_BINARY_DIR}/packaging")
# The program's AppStream component id. It never changes: software centres
# and users' ratings know the program by it. The menu entry and the metadata
# file are named after it.
set(ABC_APP_ID local.abc.abc)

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

# Screensaver daemons run programs only from folders of their own:
# xscreensaver from its hacks' folder, mate-screensaver from that one (on
# Debian /usr/libexec/xscreensaver) and its own. A link there names the
# program.
set(ABC_INSTALL_SAVERDIR "${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver")
install(CODE "set(ABC_INSTALL_BINDIR \"${ABC_INSTALL_BINDIR}\")
  set(ABC_INSTALL_SAVERDIR \"${ABC_INSTALL_SAVERDIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/SaverLink.cmake\")")

# The desktop entries are written when they are installed (see
# DesktopEntry.cmake): the menu entry, which starts the program, and the
# theme entry that mate-screensaver lists among its themes, as
# "screensavers-abc", from applications/screensavers/, which starts the
# program through its link in the screensavers' folder.
function(abc_install_desktop_entry template program out destination)
  install(CODE "set(ABC_DESKTOP_TEMPLATE \"${template}\")
    set(ABC_DESKTOP_OUT \"${out}\")
    set(ABC_DESKTOP_PROGRAM \"${program}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/DesktopEntry.cmake\")")
  install(FILES "${out}" DESTINATION "${destination}")
endfunction()
abc_install_desktop_entry("${ABC_PACKAGING_DIR}/${ABC_APP_ID}.desktop.in" "${ABC_INSTALL_BINDIR}/abc"
                          "${ABC_PACKAGING_OUT}/install/${ABC_APP_ID}.desktop"
                          "${CMAKE_INSTALL_DATADIR}/applications")
abc_install_desktop_entry("${ABC_PACKAGING_DIR}/abc-screensaver.desktop.in"
                          "${ABC_INSTALL_SAVERDIR}/abc"
                          "${ABC_PACKAGING_OUT}/install/screensavers/abc.desktop"
                          "${CMAKE_INSTALL_DATADIR}/applications/screensavers")
install(FILES "${ABC_PACKAGING_DIR}/${ABC_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
# The original picture, for menus and window managers that still read
# share/pixmaps.
install(FILES "${PROJECT_SOURCE_DIR}/assets/icon/abc.xpm" DESTINATION "${CMAKE_INSTALL_DATADIR}/pixmaps")
install(FILES "${ABC_MAN_PAGE}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
# xscreensaver's settings dialog lists the screensavers whose description it
# finds in this folder.
install(FILES "${ABC_PACKAGING_DIR}/abc.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/xscreensaver/config")
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/assets/pictures/LICENSE-fonts.txt"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")
