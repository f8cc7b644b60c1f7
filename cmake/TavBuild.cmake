# Helpers that keep the per-folder CMake files one line long: every source
# folder is one library built from the sources it holds, every test folder one
# test executable.

# With TAV_FUZZ every target carries the fuzzer's coverage instrumentation, so
# that libFuzzer sees the edges of the readers in the libraries and not only
# those of the harness. The instrumentation's callbacks live in the sanitizer
# runtime, so fuzzing builds are sanitizer builds.
if(TAV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TAV_FUZZ needs clang (configure with CMAKE_CXX_COMPILER=clang++)")
  endif()
  set(TAV_SANITIZE ON CACHE BOOL "" FORCE)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The program runs under valgrind in CI (tests/valgrind), which cannot run a
# program built with AddressSanitizer. In a sanitizer build with the tests and
# valgrind at hand, every library therefore also gets a copy without the
# sanitizers, <name>_plain, linked only against plain copies; tav_plain_name()
# gives the library to link for such a program in either kind of build.
find_program(TAV_VALGRIND valgrind)
if(TAV_SANITIZE AND NOT TAV_FUZZ AND TAV_BUILD_TESTS AND TAV_VALGRIND)
  set(TAV_PLAIN_COPIES ON)
else()
  set(TAV_PLAIN_COPIES OFF)
endif()

# Takes the sanitizer options off a target (they come from the directory).
# Optimised lightly with line tables only: the copies are compiled for one
# test, and valgrind's reports need no more to name the place.
function(tav_strip_sanitizers target)
  foreach(property COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(options ${target} ${property})
    if(options)
      list(FILTER options EXCLUDE REGEX "sanitize")
      set_target_properties(${target} PROPERTIES ${property} "${options}")
    endif()
  endforeach()
  target_compile_options(${target} PRIVATE -O1 -g1)
endfunction()

# The library and its plain copy, for settings a folder adds after tav_library.
function(tav_library_copies name out)
  if(TAV_PLAIN_COPIES)
    set(${out} ${name} ${name}_plain PARENT_SCOPE)
  else()
    set(${out} ${name} PARENT_SCOPE)
  endif()
endfunction()

function(tav_plain_name name out)
  if(TAV_PLAIN_COPIES)
    set(${out} ${name}_plain PARENT_SCOPE)
  else()
    set(${out} ${name} PARENT_SCOPE)
  endif()
endfunction()

# tav_library(<name> [DEPS libs...] [QT] [STEMS stems...] [EXCEPT stems...])
# A folder that holds two libraries names the stems (file names without
# extension) of one with STEMS and leaves them out of the other with EXCEPT.
function(tav_library name)
  cmake_parse_arguments(ARG "QT" "" "DEPS;STEMS;EXCEPT" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(ARG_STEMS OR ARG_EXCEPT)
    set(kept "")
    foreach(source ${sources})
      get_filename_component(stem ${source} NAME_WE)
      if(ARG_STEMS)
        list(FIND ARG_STEMS ${stem} at)
        if(at GREATER -1)
          list(APPEND kept ${source})
        endif()
      else()
        list(FIND ARG_EXCEPT ${stem} at)
        if(at EQUAL -1)
          list(APPEND kept ${source})
        endif()
      endif()
    endforeach()
    set(sources ${kept})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
  endif()
  if(TAV_PLAIN_COPIES)
    add_library(${name}_plain STATIC ${sources})
    target_include_directories(${name}_plain PUBLIC ${PROJECT_SOURCE_DIR}/src)
    list(TRANSFORM ARG_DEPS APPEND _plain OUTPUT_VARIABLE plain_deps)
    target_link_libraries(${name}_plain PUBLIC ${plain_deps})
    if(ARG_QT)
      set_target_properties(${name}_plain PROPERTIES AUTOMOC ON)
      target_link_libraries(${name}_plain PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
    endif()
    tav_strip_sanitizers(${name}_plain)
  endif()
endfunction()

# tav_tests(<prefix> [FOLDER dir] [SUPPORT dir] DEPS libs...): one executable,
# <prefix>_tests, from every *_test.cpp of this folder (or of its subfolder
# `dir`) and the folder's own support/*.cpp (or those of the subfolder SUPPORT
# names), linked with the shared test support (tests/support, entry point
# included). CTest lists each test case on its own and runs each in a process
# of its own.
function(tav_tests prefix)
  cmake_parse_arguments(ARG "" "FOLDER;SUPPORT" "DEPS" ${ARGN})
  set(folder ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_FOLDER)
    set(folder ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER})
  endif()
  if(NOT ARG_SUPPORT)
    set(ARG_SUPPORT support)
    if(ARG_FOLDER)
      set(ARG_SUPPORT ${ARG_FOLDER}/support)
    endif()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${folder}/*_test.cpp)
  if(NOT tests)
    return()   # a folder whose first test is still to come
  endif()
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SUPPORT}/*.cpp)
  set(target ${prefix}_tests)
  add_executable(${target} ${tests} ${support})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} tav_test_support GTest::gmock)
  # Tests that start the station load the generated board files, so building
  # one test target alone must write them too.
  add_dependencies(${target} board_files)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# tav_gcc12_false_positive(<warning> <sources>...): GCC 12 gives <warning>
# (without its -W) in these files for code of its own standard library that
# it inlines there, on paths that code never takes; the warning is silenced
# for those files alone, and for GCC 12 alone. A source lies in the folder
# whose CMake file builds it.
function(tav_gcc12_false_positive warning)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CXX_COMPILER_VERSION VERSION_LESS 12
     OR CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 13)
    return()
  endif()
  foreach(source ${ARGN})
    get_filename_component(source ${source} ABSOLUTE)
    get_filename_component(dir ${source} DIRECTORY)
    set_property(SOURCE ${source} DIRECTORY ${dir} APPEND PROPERTY COMPILE_OPTIONS -Wno-${warning})
  endforeach()
endfunction()
