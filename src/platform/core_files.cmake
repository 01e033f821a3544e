# The SZDD layer and the temporary folder, part of the Qt-free core.
target_sources(kumoroku_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SzddFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SzddWriter.cpp)
target_sources(kumoroku_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SystemFolder.cpp)
