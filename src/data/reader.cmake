target_sources(kumoroku_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/IspRecordReader.cpp)
