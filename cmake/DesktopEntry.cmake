# Writes a desktop entry (the menu entry, the screensaver theme) at install
# time, when the prefix is known (it may be given only then, as
# `cmake --install BUILD --prefix DIR`): Exec names the installed program by
# its full path, so the entry starts it whether or not its folder is on the
# session's PATH.
#
# Set by the caller: ABC_DESKTOP_TEMPLATE (an entry with @ABC_EXEC@),
# ABC_DESKTOP_OUT (where to write it) and ABC_DESKTOP_PROGRAM (the program's
# path, under the prefix or absolute).
if(IS_ABSOLUTE "${ABC_DESKTOP_PROGRAM}")
  set(program "${ABC_DESKTOP_PROGRAM}")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${ABC_DESKTOP_PROGRAM}")
endif()
# A relative prefix (`--prefix stage`) is taken from the folder the
# installation runs in, as the installation itself takes it: install scripts
# run in script mode, where the current source folder is that folder.
cmake_path(ABSOLUTE_PATH program NORMALIZE)

# Exec is a command line of its own: a path with a space or other reserved
# character is quoted. Quotes, back quotes, dollars, backslashes and percent
# signs would need escapes that menus read differently; with one of those the
# entry names the program alone and it is found on PATH.
if(program MATCHES "[\"`$\\\\%]")
  set(ABC_EXEC abc)
elseif(program MATCHES "[^A-Za-z0-9_./+-]")
  set(ABC_EXEC "\"${program}\"")
else()
  set(ABC_EXEC "${program}")
endif()
configure_file("${ABC_DESKTOP_TEMPLATE}" "${ABC_DESKTOP_OUT}" @ONLY)
