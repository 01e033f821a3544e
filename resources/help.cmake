# The help file lies beside the program, where the main window looks for it.
set(KUMOROKU_HELP_FILE ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/kumoroku.hlp)
add_custom_command(OUTPUT ${KUMOROKU_HELP_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different
          ${CMAKE_CURRENT_LIST_DIR}/kumoroku.hlp ${KUMOROKU_HELP_FILE}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/kumoroku.hlp
  VERBATIM)
add_custom_target(kumoroku_help ALL DEPENDS ${KUMOROKU_HELP_FILE})
