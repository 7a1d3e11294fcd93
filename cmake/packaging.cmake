# The manual pages and the package's documents, compressed as Debian wants
# them, and a Debian package of everything that is installed (`cpack -G DEB`
# in the build folder).
include(GNUInstallDirs)

find_program(GZIP gzip REQUIRED)
function(linesieve_compressed_doc source destination)
  get_filename_component(name ${source} NAME)
  set(compressed ${CMAKE_BINARY_DIR}/docs/${name}.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/docs
    COMMAND ${GZIP} -9n -c ${source} > ${compressed}
    DEPENDS ${source})
  add_custom_target(doc_${name} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${destination})
endfunction()

linesieve_compressed_doc(${PROJECT_SOURCE_DIR}/cli/linesieve-cli.1 ${CMAKE_INSTALL_MANDIR}/man1)
if(LINESIEVE_WINDOW)
  linesieve_compressed_doc(${PROJECT_SOURCE_DIR}/window/linesieve.1 ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The package's maintainer is whoever makes it: named as Debian's own tools
# take it (DEBFULLNAME and DEBEMAIL), else the author of the commit it is made
# from. The project has no address of its own to put there.
set(maintainer "")
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 "--format=%an <%ae>"
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE maintainer
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
set(LINESIEVE_PACKAGE_MAINTAINER "${maintainer}" CACHE STRING
    "The Debian package's maintainer, as \"Name <address>\"")
if(LINESIEVE_PACKAGE_MAINTAINER STREQUAL "")
  message(STATUS "No package maintainer known: set DEBFULLNAME and DEBEMAIL, or LINESIEVE_PACKAGE_MAINTAINER, before cpack")
endif()

configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
linesieve_compressed_doc(${CMAKE_BINARY_DIR}/packaging/changelog ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(LINESIEVE_WINDOW)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME linesieve)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME linesieve)
set(CPACK_PACKAGE_VENDOR "The linesieve developers")
if(NOT LINESIEVE_PACKAGE_MAINTAINER STREQUAL "")
  set(CPACK_PACKAGE_CONTACT "${LINESIEVE_PACKAGE_MAINTAINER}")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "split a text file by a fragment of text")
# The long description, after the summary; CMake lists cannot hold ";".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A small window: type a fragment, press the start button and pick a file.
Every line that contains the fragment goes to a removal file, every other
line to a keep file, beside the input, which is never changed. Leading
blanks and blank lines are dropped and every line ends in CR LF.
linesieve-cli does the same from scripts, with many fragments at once.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_tools_check.cmake)
# The window's font: a match for the layout's font in size and Cyrillic,
# without which its captions do not fit their controls. The shared libraries
# are added by shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-liberation)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
