# ExpandDataFile and the life of the working copy.
target_sources(kumoroku_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/WorkingCopy.cpp)
