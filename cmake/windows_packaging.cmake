# What a Windows user downloads: a portable zip and an installer, both with
# the stripped programs, a README for Windows users and the licence, in one
# folder. "cmake --build BUILD --target packages" makes
# linesieve-VERSION-windows-x64.zip (by CPack, so "cpack -G ZIP" makes it
# too) and linesieve-VERSION-windows-x64.msi (by wixl, from
# packaging/windows/linesieve.wxs).
set(windows_package_name linesieve-${PROJECT_VERSION}-windows-x64)

# Text files as Notepad of any age shows them: CR LF.
configure_file(packaging/windows/README.txt.in ${CMAKE_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION .)

set(CPACK_PACKAGE_NAME linesieve)
set(CPACK_PACKAGE_VENDOR "${LINESIEVE_PUBLISHER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${windows_package_name})
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
include(CPack)

find_program(WIXL_PROGRAM wixl)
# wixl takes its files by paths relative to where it runs: the build folder.
set(stage installer-stage)
set(msi ${CMAKE_BINARY_DIR}/${windows_package_name}.msi)
set(wxs ${PROJECT_SOURCE_DIR}/packaging/windows/linesieve.wxs)
if(WIXL_PROGRAM)
  set(make_msi
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${stage} --strip
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/window/linesieve.ico ${stage}.ico
    COMMAND ${WIXL_PROGRAM} -a x64 -D Version=${PROJECT_VERSION} -D ProgramFolder=${stage}
            -D IconFile=${stage}.ico -o ${msi} ${wxs})
else()
  set(make_msi COMMAND ${CMAKE_COMMAND} -E echo "wixl not found: no installer (tools/setup.sh --windows installs it)"
               COMMAND ${CMAKE_COMMAND} -E false)
endif()
if(NOT TARGET linesieve)
  return()
endif()
add_custom_target(packages
  COMMAND ${CMAKE_CPACK_COMMAND} -G ZIP --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
  ${make_msi}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Making ${windows_package_name}.zip and .msi"
  VERBATIM)
add_dependencies(packages linesieve linesieve-cli)
