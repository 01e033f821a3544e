kumoroku_add_test(workingcopy_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/workingcopy/WorkingCopyTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/workingcopy/SystemFolderTest.cpp
  LIBS kumoroku_core)
