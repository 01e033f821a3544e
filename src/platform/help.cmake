target_sources(kumoroku_platform_qt PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HelpLauncher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileDate.cpp)
