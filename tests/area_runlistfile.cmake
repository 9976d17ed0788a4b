# Run-list files saved and loaded through the run-list window's menu and file dialogs, read back
# with the private-profile functions.
zentrel_test(test_runlistfile ${CMAKE_CURRENT_LIST_DIR}/RunListFileTest.cpp)
target_link_libraries(test_runlistfile PRIVATE zentrel_testwindow zentrel_forms)
