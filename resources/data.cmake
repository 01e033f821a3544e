# The shipped data file is copied beside the program, where it is looked for.
set(KUMOROKU_DATA_SOURCE ${CMAKE_CURRENT_LIST_DIR}/kumoroku.dat)
set(KUMOROKU_DATA_BESIDE ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/kumoroku.dat)
if(EXISTS ${KUMOROKU_DATA_SOURCE})
  add_custom_command(OUTPUT ${KUMOROKU_DATA_BESIDE}
    COMMAND ${CMAKE_COMMAND} -E copy ${KUMOROKU_DATA_SOURCE} ${KUMOROKU_DATA_BESIDE}
    DEPENDS ${KUMOROKU_DATA_SOURCE}
    COMMENT "Copying kumoroku.dat beside the program")
  add_custom_target(kumoroku_data ALL DEPENDS ${KUMOROKU_DATA_BESIDE})
else()
  add_custom_target(kumoroku_data)
endif()
