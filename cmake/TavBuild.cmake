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
endfunction()

# tav_tests(<prefix> DEPS libs...): one executable, <prefix>_tests, from every
# *_test.cpp of this folder and the folder's own support/*.cpp, linked with the
# shared test support (tests/support, entry point included). CTest lists each
# test case on its own and runs each in a process of its own.
function(tav_tests prefix)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT tests)
    return()   # a folder whose first test is still to come
  endif()
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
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
