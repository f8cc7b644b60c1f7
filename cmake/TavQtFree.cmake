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

# tav_forbid_includes(<folder> <pattern> <why>): the build of an object of a
# source below <folder> fails when the compiler opened a project header whose
# real path (links resolved) lies outside <folder> and matches <pattern> (a
# regular expression over the header's path below the include root, the
# folder above <folder>), so that a layer stays free of what is built above
# it. The rule reads what the compiler opened (its dependency file), not the
# text: a macro, a comment, a continued line, a digraph, #include_next, a
# header of any extension or a link lead where they lead. It applies to the
# targets defined so far that compile a source below <folder>; the message
# names the source and the header.
set(_tav_include_rule ${CMAKE_CURRENT_LIST_DIR}/tav-include-rule)
function(tav_forbid_includes folder pattern why)
  file(REAL_PATH "${folder}" folder)
  get_filename_component(root "${folder}" DIRECTORY)
  file(REAL_PATH "${PROJECT_SOURCE_DIR}" shown_from)
  string(MAKE_C_IDENTIFIER "${folder}" rule_name)
  set(rule ${CMAKE_BINARY_DIR}/include_rules/${rule_name}.rule)
  file(WRITE ${rule} "${folder}\n${root}\n${pattern}\n${why}\n${shown_from}\n")
  _tav_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    _tav_compiles_below(${target} "${folder}" compiles)
    if(NOT compiles)
      continue()
    endif()
    get_target_property(launcher ${target} CXX_COMPILER_LAUNCHER)
    if(NOT launcher)
      set(launcher "")
    endif()
    set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER
                 ${_tav_include_rule} ${rule} -- ${launcher})
  endforeach()
endfunction()

# The targets of <dir> and of the folders added below it, in <out>.
function(_tav_targets_below dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _tav_targets_below(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# True in <out> when <target> compiles a source below <folder>.
function(_tav_compiles_below target folder out)
  set(${out} FALSE PARENT_SCOPE)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  foreach(source ${sources})
    if(source MATCHES "^\\$<")
      continue()
    endif()
    get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${source_dir}")
    file(REAL_PATH "${source}" source)
    cmake_path(IS_PREFIX folder "${source}" inside)
    if(inside)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()
