# Makes at install time the link ABC_INSTALL_SAVERDIR/abc to the installed
# program ABC_INSTALL_BINDIR/abc (either under the prefix or absolute). The
# link is relative when both lie under one prefix, so that a staged
# installation (DESTDIR) and a moved tree keep it valid.
foreach(dir IN ITEMS ABC_INSTALL_BINDIR ABC_INSTALL_SAVERDIR)
  if(IS_ABSOLUTE "${${dir}}")
    set(${dir}_FULL "${${dir}}")
  else()
    set(${dir}_FULL "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
  cmake_path(ABSOLUTE_PATH ${dir}_FULL NORMALIZE)
endforeach()
file(RELATIVE_PATH target "${ABC_INSTALL_SAVERDIR_FULL}" "${ABC_INSTALL_BINDIR_FULL}/abc")
set(link "$ENV{DESTDIR}${ABC_INSTALL_SAVERDIR_FULL}/abc")
message(STATUS "Installing: ${link} -> ${target}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${ABC_INSTALL_SAVERDIR_FULL}")
file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
