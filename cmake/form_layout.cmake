# Build step: reads a window's form file (Qt Designer's .ui, the one stored
# layout) and writes what each toolkit builds the window from: a C++ header
# with the layout as constant data, and a Windows resource script with the
# window's icon.
# Usage: cmake -DFORM=Unit1.ui -DHEADER=Unit1_layout.h -DRESOURCES=Unit1.rc -P form_layout.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${FORM}" ui)
get_filename_component(form_dir "${FORM}" DIRECTORY)

function(fail what)
  message(FATAL_ERROR "${FORM}: ${what}")
endfunction()

# A text of the form file as a C++ string literal.
function(quoted out text)
  foreach(entity "&lt;;<" "&gt;;>" "&quot;;\"" "&apos;;'" "&amp;;&")
    list(GET entity 0 from)
    list(GET entity 1 to)
    string(REPLACE "${from}" "${to}" text "${text}")
  endforeach()
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# The value of a <string> or <number> property, or empty.
function(property out segment name)
  set(value "")
  if(segment MATCHES "<property name=\"${name}\"[^>]*>[ \t\r\n]*<(string|number)[^>]*>([^<]*)</")
    set(value "${CMAKE_MATCH_2}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(geometry out segment)
  if(NOT segment MATCHES "<x>([0-9]+)</x>[ \t\r\n]*<y>([0-9]+)</y>[ \t\r\n]*<width>([0-9]+)</width>[ \t\r\n]*<height>([0-9]+)</height>")
    fail("a widget without its geometry")
  endif()
  set(${out} "${CMAKE_MATCH_1};${CMAKE_MATCH_2};${CMAKE_MATCH_3};${CMAKE_MATCH_4}" PARENT_SCOPE)
endfunction()

# The form is the first widget; its own settings come before its first child.
string(FIND "${ui}" "<widget " form_at)
if(form_at LESS 0)
  fail("no widget")
endif()
string(SUBSTRING "${ui}" ${form_at} -1 rest)
string(SUBSTRING "${rest}" 1 -1 after_form)
string(FIND "${after_form}" "<widget " child_at)
if(child_at LESS 0)
  fail("a form without controls")
endif()
math(EXPR child_at "${child_at} + 1")
string(SUBSTRING "${rest}" 0 ${child_at} form)
string(SUBSTRING "${rest}" ${child_at} -1 children)

if(NOT form MATCHES "^<widget class=\"([^\"]+)\" name=\"([^\"]+)\"")
  fail("a form without class or name")
endif()
set(form_name "${CMAKE_MATCH_2}")
if(NOT ui MATCHES "<class>([^<]+)</class>")
  fail("no class name")
endif()
set(class_name "${CMAKE_MATCH_1}")
geometry(form_box "${form}")
list(GET form_box 2 client_width)
list(GET form_box 3 client_height)
foreach(name Left Top BorderStyle BorderIcons Color windowTitle)
  property(form_${name} "${form}" ${name})
  if(form_${name} STREQUAL "")
    fail("the form has no ${name}")
  endif()
endforeach()
if(NOT form MATCHES "<family>([^<]+)</family>[ \t\r\n]*<pointsize>([0-9]+)</pointsize>")
  fail("the form has no font")
endif()
quoted(font_name "${CMAKE_MATCH_1}")
set(font_points "${CMAKE_MATCH_2}")
if(NOT form MATCHES "<normaloff>:/([^<]+)</normaloff>")
  fail("the form has no icon")
endif()
set(icon "${CMAKE_MATCH_1}")
get_filename_component(icon_stem "${icon}" NAME_WE)
string(TOUPPER "${icon_stem}" icon_resource)
string(REPLACE "," " | " border_icons "${form_BorderIcons}")
quoted(caption "${form_windowTitle}")

# The controls, each up to the end of its widget element.
set(controls "")
set(names "")
while(children MATCHES "^<widget class=\"([^\"]+)\" name=\"([^\"]+)\"")
  set(kind "${CMAKE_MATCH_1}")
  set(name "${CMAKE_MATCH_2}")
  string(FIND "${children}" "</widget>" end_at)
  string(SUBSTRING "${children}" 0 ${end_at} control)
  string(SUBSTRING "${children}" ${end_at} -1 children)
  string(FIND "${children}" "<widget " next_at)
  if(next_at LESS 0)
    set(children "")
  else()
    string(SUBSTRING "${children}" ${next_at} -1 children)
  endif()
  if(kind STREQUAL "TEdit")
    set(kind ControlKind::kEdit)
  elseif(kind STREQUAL "TButton")
    set(kind ControlKind::kButton)
  else()
    fail("a control of unknown class ${kind}")
  endif()
  geometry(box "${control}")
  list(JOIN box ", " box)
  property(text "${control}" text)
  quoted(text "${text}")
  property(on_click "${control}" OnClick)
  property(accessible_name "${control}" accessibleName)
  quoted(accessible_name "${accessible_name}")
  set(control_${name} "    {${kind}, \"${name}\", {${box}}, ${text}, \"${on_click}\", ${accessible_name}},\n")
  list(APPEND names ${name})
endwhile()

# The controls in tab order; any the order leaves out follow in the order of the file.
string(REGEX MATCHALL "<tabstop>[^<]+</tabstop>" tabstops "${ui}")
set(ordered "")
foreach(tabstop IN LISTS tabstops)
  string(REGEX REPLACE "</?tabstop>" "" tabstop "${tabstop}")
  if(NOT tabstop IN_LIST names)
    fail("a tab stop ${tabstop} that is no control")
  endif()
  list(APPEND ordered ${tabstop})
endforeach()
foreach(name IN LISTS names)
  if(NOT name IN_LIST ordered)
    list(APPEND ordered ${name})
  endif()
endforeach()
foreach(name IN LISTS ordered)
  string(APPEND controls "${control_${name}}")
endforeach()

get_filename_component(form_file "${FORM}" NAME)
file(WRITE "${HEADER}.new" "// Made by the build from ${form_file}: edit that file, not this one.
#pragma once

#include \"window/toolkit/form_layout.h\"

inline constexpr ControlLayout k${form_name}Controls[] = {
${controls}};

inline constexpr FormLayout k${form_name}Layout{
    \"${class_name}\",
    \"${form_name}\",
    ${form_Left},
    ${form_Top},
    ${client_width},
    ${client_height},
    ${caption},
    ${font_name},
    ${font_points},
    TFormBorderStyle::${form_BorderStyle},
    ${border_icons},
    TColor::${form_Color},
    \"${icon}\",
    \"${icon_resource}\",
    k${form_name}Controls,
};
")
file(COPY_FILE "${HEADER}.new" "${HEADER}" ONLY_IF_DIFFERENT)
file(REMOVE "${HEADER}.new")
if(RESOURCES)
  file(WRITE "${RESOURCES}.new" "// Made by the build from ${form_file}.\n${icon_resource} ICON \"${form_dir}/${icon}\"\n")
  file(COPY_FILE "${RESOURCES}.new" "${RESOURCES}" ONLY_IF_DIFFERENT)
  file(REMOVE "${RESOURCES}.new")
endif()
