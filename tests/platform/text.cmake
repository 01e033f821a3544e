kumoroku_add_test(japaneseTextTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text/JapaneseTextTest.cpp
  LIBS kumoroku_core)
