# The include rule (tav_forbid_includes) on a tiny project, one library per
# case, each with a source tree of its own: every way the compiler can be led
# to a header of a folder the rule forbids (a spelling, a macro, a continued
# line, a digraph, #include_next, a header of another extension, a folder
# link, a header that is a link) fails that library's build, naming the
# source and the header; what stays inside the layer or names an allowed
# folder or a header outside the project builds.
#
#   cmake -DTAV_SOURCE_DIR=<checkout> -DCOMPILER=<c++ compiler> [-DGENERATOR=<generator>]
#         [-DWORK=<scratch folder>] -P forbid_includes_test.cmake
#
# Without WORK the trees go to a fresh folder in the temporary folder (the
# tests' own; the build tree need not be writable), removed at the end.

cmake_policy(SET CMP0007 NEW)   # a case's empty last field is a field

if(NOT WORK)
  set(temp "$ENV{TMPDIR}")
  if(NOT temp)
    set(temp /tmp)
  endif()
  string(RANDOM LENGTH 12 suffix)
  set(WORK "${temp}/forbid_includes-${suffix}")
  set(remove_work TRUE)
endif()
if(NOT GENERATOR)
  set(GENERATOR Ninja)
endif()

set(platform_rule "(acquisition|app|areaview|common|graphs|resources|simulator)/")
set(app_rule "simulator/")

# <layer>|<file below src>|<its text, ~ between lines>|<the header refused, or passes>|<links: path=target,...>
# A file that is not a .cpp is compiled through a source beside it that includes it.
set(cases
    "platform|platform/ui/icons_user.cpp|#include \"resources/icons.h\"|resources/icons.h|"
    "platform|platform/ui/icons_user.cpp|#include <resources/icons.h>|resources/icons.h|"
    "platform|platform/ui/icons_user.cpp|#include \"../../resources/icons.h\"|resources/icons.h|"
    "platform|platform/ui/icons_user.h|  #  include   <app/tavdoc.h>|app/tavdoc.h|"
    "platform|platform/icons_user.cpp|#include \"./../resources/icons.h\"|resources/icons.h|"
    "platform|platform/ui/icons_user.cpp|#include /* x */ \"resources/icons.h\"|resources/icons.h|"
    "platform|platform/ui/icons_user.cpp|#define ICONS \"resources/icons.h\"~#include ICONS|resources/icons.h|"
    "platform|platform/ui/icons_user.cpp|#include \\~\"resources/icons.h\"|resources/icons.h|"
    "platform|platform/ui/icons_user.cpp|%:include \"resources/icons.h\"|resources/icons.h|"
    "platform|platform/ui/icons_user.cpp|#include_next <resources/icons.h>|resources/icons.h|"
    "platform|platform/ui/icons_user.hpp|#include \"resources/icons.h\"|resources/icons.h|"
    "platform|platform/ui/icons_user.inl|#include \"resources/icons.h\"|resources/icons.h|"
    "platform|platform/ui/icons_user.cpp|#include \"../res/icons.h\"|resources/icons.h|platform/res=../resources"
    "platform|platform/ui/icons_user.cpp|#include \"icons_link.h\"|resources/icons.h|platform/ui/icons_link.h=../../resources/icons.h"
    "platform|platform/ui/icons_user.cpp|#include \"platform/base/color.h\"|passes|"
    "platform|platform/ui/icons_user.cpp|#include \"../base/color.h\"|passes|"
    "platform|platform/ui/icons_user.cpp|#include \"window_p.h\"|passes|"
    "platform|platform/ui/icons_user.cpp|#include <QWidget>|passes|"
    "platform|platform/ui/icons_user.cpp|#include <vector>|passes|"
    "app|app/station_user.cpp|#include \"../simulator/station.h\"|simulator/station.h|"
    "app|app/station_user.cpp|#include <simulator/station.h>|simulator/station.h|"
    "app|app/station_user.cpp|#include \"simulator/station.h\"|simulator/station.h|"
    "app|app/station_user.cpp|#include /**/ <simulator/station.h>|simulator/station.h|"
    "app|app/station_user.cpp|#include \"acquisition/adc.h\"|passes|"
    "app|app/station_user.cpp|#include \"../acquisition/adc.h\"|passes|")

# One project, a library and a source tree per case, configured once.
file(REMOVE_RECURSE ${WORK})
string(CONCAT lists "cmake_minimum_required(VERSION 3.25)\nproject(include_rule CXX)\n"
          "include(${TAV_SOURCE_DIR}/cmake/TavQtFree.cmake)\n")
set(rules "")
set(n 0)
foreach(case ${cases})
  math(EXPR n "${n} + 1")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 layer)
  list(GET fields 1 file)
  list(GET fields 2 text)
  list(GET fields 4 links)
  set(tree ${WORK}/case${n})
  foreach(header resources/icons.h simulator/station.h acquisition/adc.h platform/base/color.h
                 platform/ui/window_p.h app/tavdoc.h)
    file(WRITE ${tree}/src/${header} "#pragma once\n")
  endforeach()
  file(WRITE ${tree}/qt/QWidget "#pragma once\n")
  string(REPLACE "~" "\n" text "${text}")
  file(WRITE ${tree}/src/${file} "// a case\n${text}\nint unused${n}();\n")
  set(source ${file})
  if(NOT file MATCHES "\\.cpp$")
    get_filename_component(dir ${file} DIRECTORY)
    get_filename_component(name ${file} NAME)
    set(source ${dir}/user_of_${name}.cpp)
    file(WRITE ${tree}/src/${source} "#include \"${name}\"\n")
  endif()
  string(REPLACE "," ";" links "${links}")
  foreach(link ${links})
    string(REPLACE "=" ";" link "${link}")
    list(GET link 0 at)
    list(GET link 1 target)
    file(CREATE_LINK ${target} ${tree}/src/${at} SYMBOLIC)
  endforeach()
  string(APPEND lists "add_library(case${n} OBJECT case${n}/src/${source})\n"
                      "target_include_directories(case${n} PRIVATE case${n}/src)\n"
                      "target_include_directories(case${n} SYSTEM PRIVATE case${n}/qt)\n"
                      "set_target_properties(case${n} PROPERTIES EXCLUDE_FROM_ALL ON)\n")
  string(APPEND rules "tav_forbid_includes(\${PROJECT_SOURCE_DIR}/case${n}/src/${layer} \"${${layer}_rule}\" \"forbidden here\")\n")
endforeach()
file(WRITE ${WORK}/CMakeLists.txt "${lists}${rules}")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK} -B ${WORK}/build -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${COMPILER}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the cases' project does not configure:\n${out}${err}")
endif()

set(failures 0)
set(n 0)
foreach(case ${cases})
  math(EXPR n "${n} + 1")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 layer)
  list(GET fields 1 file)
  list(GET fields 2 text)
  list(GET fields 3 expected)
  set(source ${file})
  if(NOT file MATCHES "\\.cpp$")
    get_filename_component(dir ${file} DIRECTORY)
    get_filename_component(name ${file} NAME)
    set(source ${dir}/user_of_${name}.cpp)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build --target case${n}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \t\n]+" " " said "${out}${err}")
  if(NOT expected STREQUAL "passes")
    if(result EQUAL 0)
      message(SEND_ERROR "not refused in src/${layer}: ${file}: ${text}")
      math(EXPR failures "${failures} + 1")
    else()
      string(FIND "${said}" "case${n}/src/${source}: includes case${n}/src/${expected}" at)
      string(FIND "${said}" ": forbidden here" why)
      if(at EQUAL -1 OR why EQUAL -1)
        message(SEND_ERROR "${file}: ${text}: refused without naming case${n}/src/${source} and src/${expected}:\n${said}")
        math(EXPR failures "${failures} + 1")
      endif()
    endif()
  elseif(NOT result EQUAL 0)
    message(SEND_ERROR "refused in src/${layer}, though allowed: ${file}: ${text}\n${said}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(remove_work)
  file(REMOVE_RECURSE ${WORK})
endif()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of ${n} includes judged wrongly")
endif()
message(STATUS "${n} includes judged as the rule says")
