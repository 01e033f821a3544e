kumoroku_add_test(workingcopy_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/workingcopy/WorkingCopyTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/workingcopy/SystemFolderTest.cpp
  LIBS kumoroku_core)

# The shipped data file: rebuilt by the generator, read by the record reader.
if(TARGET kumoroku-datagen)
  kumoroku_add_test(shipped_data_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/workingcopy/ShippedDataTest.cpp
    LIBS kumoroku_core)
  add_dependencies(shipped_data_test kumoroku-datagen)
endif()
