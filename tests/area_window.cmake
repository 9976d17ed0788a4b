# The run-list window docked in a container of the test host, driven by real window messages.
zentrel_test(test_window
  ${CMAKE_CURRENT_LIST_DIR}/RoutineListTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UnitTreeWindowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelLayoutTest.cpp
)
target_link_libraries(test_window PRIVATE zentrel_testwindow zentrel_forms)
target_sources(test_window PRIVATE ${CMAKE_CURRENT_LIST_DIR}/PanelPictureTest.cpp)
target_compile_definitions(test_window PRIVATE ZENTREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
