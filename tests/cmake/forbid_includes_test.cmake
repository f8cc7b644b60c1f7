# The configure-time include rule (tav_forbid_includes) on a tiny project
# configured per case, one source file in it: every spelling of an include that reaches a folder
# the rule forbids stops the configuration, naming the file and the line;
# what stays inside the layer or names an allowed folder passes.
#
#   cmake -DTAV_SOURCE_DIR=<checkout> [-DWORK=<scratch folder>] -P forbid_includes_test.cmake
#
# Without WORK the trees go to a fresh folder in the temporary folder (the
# tests' own; the build tree need not be writable), removed at the end.

if(NOT WORK)
  set(temp "$ENV{TMPDIR}")
  if(NOT temp)
    set(temp /tmp)
  endif()
  string(RANDOM LENGTH 12 suffix)
  set(WORK "${temp}/forbid_includes-${suffix}")
  set(remove_work TRUE)
endif()

set(platform_rule "(acquisition|app|areaview|common|graphs|resources|simulator)/")
set(app_rule "simulator/")

# <layer>|<including file below src>|<include line>|<refused or passes>
set(cases
    "platform|platform/ui/icons_user.cpp|#include \"resources/icons.h\"|refused"
    "platform|platform/ui/icons_user.cpp|#include <resources/icons.h>|refused"
    "platform|platform/ui/icons_user.cpp|#include \"../../resources/icons.h\"|refused"
    "platform|platform/ui/icons_user.h|  #  include   <app/tavdoc.h>|refused"
    "platform|platform/icons_user.cpp|#include \"./../resources/icons.h\"|refused"
    "platform|platform/ui/icons_user.cpp|#include \"platform/base/color.h\"|passes"
    "platform|platform/ui/icons_user.cpp|#include \"../base/color.h\"|passes"
    "platform|platform/ui/icons_user.cpp|#include \"window_p.h\"|passes"
    "platform|platform/ui/icons_user.cpp|#include <QWidget>|passes"
    "platform|platform/ui/icons_user.cpp|#include <vector>|passes"
    "app|app/station_user.cpp|#include \"../simulator/station.h\"|refused"
    "app|app/station_user.cpp|#include <simulator/station.h>|refused"
    "app|app/station_user.cpp|#include \"simulator/station.h\"|refused"
    "app|app/station_user.cpp|#include \"acquisition/adc.h\"|passes"
    "app|app/station_user.cpp|#include \"../acquisition/adc.h\"|passes")

set(failures 0)
set(n 0)
foreach(case ${cases})
  math(EXPR n "${n} + 1")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 layer)
  list(GET fields 1 source)
  list(GET fields 2 line)
  list(GET fields 3 expected)
  set(tree ${WORK}/case${n})
  file(REMOVE_RECURSE ${tree})
  foreach(header resources/icons.h simulator/station.h acquisition/adc.h platform/base/color.h
                 platform/ui/window_p.h app/tavdoc.h)
    file(WRITE ${tree}/src/${header} "#pragma once\n")
  endforeach()
  file(WRITE ${tree}/src/${source} "// a case\n${line}\nint unused();\n")
  file(WRITE ${tree}/CMakeLists.txt
       "cmake_minimum_required(VERSION 3.25)\n"
       "project(include_rule NONE)\n"
       "include(${TAV_SOURCE_DIR}/cmake/TavQtFree.cmake)\n"
       "tav_forbid_includes(\${PROJECT_SOURCE_DIR}/src/${layer} \"${${layer}_rule}\" \"forbidden here\")\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${tree} -B ${tree}/build
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # CMake wraps and indents what it reports: compared with spaces collapsed.
  string(REGEX REPLACE "[ \t\n]+" " " shownLine "${line}")
  string(STRIP "${shownLine}" shownLine)
  string(REGEX REPLACE "[ \t\n]+" " " err "${err}")
  if(expected STREQUAL "refused")
    if(result EQUAL 0)
      message(SEND_ERROR "not refused in src/${layer}: ${source}: ${line}")
      math(EXPR failures "${failures} + 1")
    else()
      string(FIND "${err}" "src/${source}: ${shownLine}: forbidden here" at)
      if(at EQUAL -1)
        message(SEND_ERROR "refused without naming src/${source}: ${shownLine}:\n${err}")
        math(EXPR failures "${failures} + 1")
      endif()
    endif()
  elseif(NOT result EQUAL 0)
    message(SEND_ERROR "refused in src/${layer}, though allowed: ${source}: ${line}\n${err}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(remove_work)
  file(REMOVE_RECURSE ${WORK})
endif()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of ${n} include spellings judged wrongly")
endif()
message(STATUS "${n} include spellings judged as the rule says")
