# Opening the result list's web addresses through the desktop.
target_sources(kumoroku_platform_qt PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ShellOpen.cpp)
