# The tool's companions, generated in the build from the built tool and installed with it: the
# bash completion (`pc98gfx completion`), and the manual page made from `pc98gfx --help` and
# every command's help by help2man when it is present (host/manpage.cmake). With the real image (target/real_image.cmake), the image goes to
# share/pc98gfx, where the installed tool looks for it.
set(PC98_COMPLETION ${CMAKE_CURRENT_BINARY_DIR}/pc98gfx.bash-completion)
add_custom_command(OUTPUT ${PC98_COMPLETION}
  COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:pc98gfx_tool> -DOUT=${PC98_COMPLETION}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/host/completion.cmake
  DEPENDS pc98gfx_tool ${CMAKE_CURRENT_SOURCE_DIR}/host/completion.cmake
  COMMENT "Generating the bash completion of pc98gfx"
  VERBATIM)
set(PC98_TOOL_FILES ${PC98_COMPLETION})
find_program(PC98_HELP2MAN help2man)
if(PC98_HELP2MAN)
  set(PC98_MANPAGE ${CMAKE_CURRENT_BINARY_DIR}/pc98gfx.1)
  add_custom_command(OUTPUT ${PC98_MANPAGE}
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:pc98gfx_tool> -DHELP2MAN=${PC98_HELP2MAN}
      -DOUT=${PC98_MANPAGE} -P ${CMAKE_CURRENT_SOURCE_DIR}/host/manpage.cmake
    DEPENDS pc98gfx_tool ${CMAKE_CURRENT_SOURCE_DIR}/host/manpage.cmake
    COMMENT "Generating the manual page of pc98gfx"
    VERBATIM)
  list(APPEND PC98_TOOL_FILES ${PC98_MANPAGE})
else()
  message(STATUS "pc98gfx: no manual page (help2man missing)")
endif()
add_custom_target(pc98gfx_tool_files ALL DEPENDS ${PC98_TOOL_FILES})
if(PC98_INSTALL)
  install(TARGETS pc98gfx_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT pc98gfx_tool)
  install(FILES ${PC98_COMPLETION} DESTINATION
    ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME pc98gfx COMPONENT pc98gfx_tool)
  if(PC98_MANPAGE)
    install(FILES ${PC98_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT pc98gfx_tool)
  endif()
  if(PC98_REAL_IMAGE)
    install(FILES ${PC98_REAL_IMAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/pc98gfx
      COMPONENT pc98gfx_tool)
  endif()
endif()
