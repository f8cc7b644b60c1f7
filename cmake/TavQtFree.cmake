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
# matches <pattern> (a regular expression over the quoted include path), so
# that a layer stays free of what is built above it.
function(tav_forbid_includes folder pattern why)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.h ${folder}/*.cpp ${folder}/*.cc)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"${pattern}")
    if(includes)
      file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${source})
      list(GET includes 0 first)
      string(STRIP "${first}" first)
      message(FATAL_ERROR "${shown}: ${first}: ${why}")
    endif()
  endforeach()
endfunction()
