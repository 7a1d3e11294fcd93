# The resources every Windows program of the project carries: a manifest
# (packaging/windows/NAME.manifest.in) and a version resource from the
# project's version, and where given an icon.
# linesieve_windows_resources(TARGET MANIFEST NAME DESCRIPTION TEXT [ICON FILE])
set(LINESIEVE_PUBLISHER "The linesieve developers")
set(LINESIEVE_COPYRIGHT "Copyright (c) 2026 The linesieve developers")

function(linesieve_windows_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "MANIFEST;DESCRIPTION;ICON" "")
  set(templates ${PROJECT_SOURCE_DIR}/packaging/windows)
  set(manifest ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${templates}/${arg_MANIFEST}.manifest.in ${manifest} @ONLY)
  set(program_name ${target})
  set(program_file ${target}.exe)
  set(description "${arg_DESCRIPTION}")
  string(REPLACE "." "," version_commas "${PROJECT_VERSION},0")
  set(icon_line "")
  set(icon_comment "")
  if(arg_ICON)
    # The first icon of a program is the one the shell shows for it.
    set(icon_line "LINESIEVE ICON \"${arg_ICON}\"\n")
    set(icon_comment " and its icon")
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc)
  configure_file(${templates}/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${manifest} ${arg_ICON})
endfunction()
