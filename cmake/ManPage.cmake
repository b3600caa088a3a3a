# morlan_man_page(TARGET "WHAT IT DOES"): the manual page TARGET.1, written
# by help2man from the program's own --help and --version at build time (so
# it never drifts from the program), installed gzip-compressed under man1.
# Call it where TARGET is made.
find_program(MORLAN_HELP2MAN help2man)
find_program(MORLAN_GZIP gzip)
function(morlan_man_page target description)
  if(NOT MORLAN_HELP2MAN OR NOT MORLAN_GZIP)
    message(WARNING "help2man or gzip not found: no manual page for ${target} (scripts/install-deps installs them)")
    return()
  endif()
  set(page ${PROJECT_BINARY_DIR}/man/${target}.1)
  # help2man mangles a path that is not ASCII ("Mé dir"): it runs the
  # program and writes the page by paths relative to the program's folder.
  file(RELATIVE_PATH relative ${CMAKE_CURRENT_BINARY_DIR} ${page})
  # The program runs without a display, and in a sanitizer build without the
  # leak report of Qt's one-time allocations.
  add_custom_command(OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0
      ${MORLAN_HELP2MAN} --no-info --name=${description} --output=${relative} ./${target}
    COMMAND ${MORLAN_GZIP} -9nkf ${relative}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DEPENDS ${target}
    COMMENT "Writing the manual page of ${target}"
    VERBATIM)
  add_custom_target(${target}_man ALL DEPENDS ${page} ${page}.gz)
  include(GNUInstallDirs)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
