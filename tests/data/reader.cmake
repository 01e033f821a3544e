kumoroku_add_test(ispRecordReaderTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/reader/IspRecordReaderTest.cpp
  LIBS kumoroku_core)
