# `cmake --install <build> [--prefix <dir>]`: the program under bin/ with the
# board files beside it (the boards load them from the program's directory),
# its user guide under share/doc/tav, and its desktop entry, MIME types and
# icon under share/.
include(GNUInstallDirs)

install(TARGETS tav RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(tav_board_file_names dspc30_1.out tavfir2.bin tavfir4.bin BOOT.BIN XR470LIB.BIN XR470RIP.TXT)
list(TRANSFORM tav_board_file_names PREPEND ${CMAKE_BINARY_DIR}/src/ OUTPUT_VARIABLE tav_installed_board_files)
install(FILES ${tav_installed_board_files} DESTINATION ${CMAKE_INSTALL_BINDIR})
# The user guide with its pictures is the program's help (plat::helpFile).
install(FILES ${PROJECT_SOURCE_DIR}/docs/user-guide.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/images DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The desktop files name the installed program, so they are written at install
# time, when the prefix (which --prefix may change) is known. DESTDIR stages
# the files without changing the path they name.
install(CODE "
  set(tav_share \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}\")
  execute_process(
    COMMAND \"$<TARGET_FILE:tav_desktop_files>\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tav\" \"\${tav_share}\"
    RESULT_VARIABLE tav_rc)
  if(NOT tav_rc EQUAL 0)
    message(FATAL_ERROR \"Writing the desktop files failed\")
  endif()
  foreach(f applications/tav.desktop mime/packages/tav.xml icons/hicolor/32x32/apps/tav.png)
    message(STATUS \"Installing: \${tav_share}/\${f}\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${tav_share}/\${f}\")
  endforeach()
")
