kumoroku_add_test(szdd_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/szdd/SzddFileTest.cpp
  LIBS kumoroku_core)
