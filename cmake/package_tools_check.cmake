# Run by cpack before it makes the Debian package: without dpkg-shlibdeps,
# CPack would leave out every shared library the programs need and still
# report success, making a package that installs and cannot start.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT DPKG_SHLIBDEPS)
  message(FATAL_ERROR "dpkg-shlibdeps (Debian package dpkg-dev) is needed to find the package's dependencies")
endif()
