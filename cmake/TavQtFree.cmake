# The acquisition library and the numeric part of the shared code link no
# toolkit: they build and test without a display. tav_require_qt_free(targets)
# stops the configuration when the link closure of one of them reaches a Qt
# target, so that a dependency added by mistake is caught at once; the
# program tests/acquisition/qtfree_main.cc checks the same at link time.

function(_tav_link_closure target out)
  set(seen ${${out}})
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(deps ${target} ${property})
    if(NOT deps)
      continue()
    endif()
    foreach(dep ${deps})
      # Generator expressions such as $<LINK_ONLY:x> name a library too.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
      list(FIND seen "${dep}" at)
      if(at GREATER -1)
        continue()
      endif()
      list(APPEND seen "${dep}")
      if(TARGET ${dep})
        _tav_link_closure(${dep} seen)
      endif()
    endforeach()
  endforeach()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# tav_require_not_linked(<target> <others>...): the libraries depend one way;
# configuring stops when the link closure of <target> holds one of <others>
# (a library built above it).
function(tav_require_not_linked target)
  set(closure "")
  _tav_link_closure(${target} closure)
  foreach(above ${ARGN})
    list(FIND closure ${above} at)
    if(at GREATER -1)
      message(FATAL_ERROR "${target} must not link ${above}, which is built on it (closure: ${closure})")
    endif()
  endforeach()
endfunction()

function(tav_require_qt_free)
  foreach(target ${ARGN})
    set(closure "")
    _tav_link_closure(${target} closure)
    foreach(dep ${closure})
      if(dep MATCHES "^Qt[0-9]*::" OR dep MATCHES "(^|/)libQt[0-9]")
        message(FATAL_ERROR "${target} must link no Qt library, but its link closure holds ${dep} "
                            "(closure: ${closure})")
      endif()
    endforeach()
  endforeach()
endfunction()

# tav_forbid_includes(<folder> <pattern> <why>): configuring stops when a
# source or header below <folder> includes a project header whose path
# matches <pattern> (a regular expression over the header's path below the
# include root, the folder above <folder>), so that a layer stays free of
# what is built above it. Every spelling counts: quoted or in angle
# brackets, from the include root or relative to the including file, also
# when a relative path leaves <folder> ("../../resources/icons.h").
function(tav_forbid_includes folder pattern why)
  get_filename_component(folder "${folder}" ABSOLUTE)
  get_filename_component(root "${folder}" DIRECTORY)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.h ${folder}/*.cpp ${folder}/*.cc)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    get_filename_component(here "${source}" DIRECTORY)
    foreach(line ${includes})
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"]")
        continue()
      endif()
      set(header "${CMAKE_MATCH_2}")
      # Where the compiler may find it: below the include root, and for a
      # quoted name beside the including file first.
      set(candidates "${root}/${header}")
      if(CMAKE_MATCH_1 STREQUAL "\"")
        list(PREPEND candidates "${here}/${header}")
      endif()
      foreach(candidate ${candidates})
        _tav_forbidden_header("${candidate}" "${folder}" "${root}" "${pattern}" forbidden)
        if(forbidden)
          file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${source})
          string(STRIP "${line}" line)
          message(FATAL_ERROR "${shown}: ${line}: ${why}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# True in <out> when <path> lies outside <folder>, below <root>, and its path
# below <root> matches <pattern>.
function(_tav_forbidden_header path folder root pattern out)
  cmake_path(NORMAL_PATH path)
  set(${out} FALSE PARENT_SCOPE)
  cmake_path(IS_PREFIX folder "${path}" NORMALIZE inside)
  cmake_path(IS_PREFIX root "${path}" NORMALIZE below)
  if(inside OR NOT below)
    return()
  endif()
  file(RELATIVE_PATH relative "${root}" "${path}")
  if(relative MATCHES "^${pattern}")
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()
