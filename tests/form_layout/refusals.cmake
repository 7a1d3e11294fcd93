# The layout step's refusals: it reads copies of a form file, each with one
# fault put in, and must refuse each with its reason and write no header;
# the form file as it is must pass, so that a step refusing everything fails.
# Usage: cmake -DFORM=Unit1.ui -DSTEP=form_layout.cmake -DWORK=DIR -P refusals.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${FORM}" original)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# Each case: what is replaced, by what, and the reason the step must give
# (empty: the step must pass).
set(cases
  "as stored|||"
  "unknown control class|<widget class=\"TEdit\" name=\"Edit1\">|<widget class=\"TLabel\" name=\"Edit1\">|a control of unknown class TLabel"
  "tab stop naming no control|<tabstop>Button1</tabstop>|<tabstop>Button2</tabstop>|a tab stop Button2 that is no control"
)
set(failures 0)
set(number 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 from)
  list(GET fields 2 to)
  list(GET fields 3 reason)
  math(EXPR number "${number} + 1")
  set(form "${original}")
  if(NOT from STREQUAL "")
    string(FIND "${form}" "${from}" at)
    if(at LESS 0)
      message(SEND_ERROR "${name}: the form file holds no ${from}")
      math(EXPR failures "${failures} + 1")
      continue()
    endif()
    string(REPLACE "${from}" "${to}" form "${form}")
  endif()
  set(copy "${WORK}/case-${number}.ui")
  set(header "${WORK}/case-${number}.h")
  file(WRITE "${copy}" "${form}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DFORM=${copy} -DHEADER=${header} -P ${STEP}
                  RESULT_VARIABLE status ERROR_VARIABLE said OUTPUT_QUIET)
  # CMake wraps its messages to the width of a terminal.
  string(REGEX REPLACE "[ \t\r\n]+" " " said "${said}")
  if(reason STREQUAL "")
    if(NOT status EQUAL 0 OR NOT EXISTS "${header}")
      message(SEND_ERROR "${name}: refused: ${said}")
      math(EXPR failures "${failures} + 1")
    endif()
  elseif(status EQUAL 0 OR EXISTS "${header}")
    message(SEND_ERROR "${name}: passed, though it should be refused with \"${reason}\"")
    math(EXPR failures "${failures} + 1")
  else()
    string(FIND "${said}" "${reason}" at)
    if(at LESS 0)
      message(SEND_ERROR "${name}: refused, but not with \"${reason}\": ${said}")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of ${number} cases failed")
endif()
message(STATUS "layout refusals: ${number} cases passed")
