# The run-list window docked in a container of the test host, driven by real window messages.
zentrel_test(test_window
  ${CMAKE_CURRENT_LIST_DIR}/RoutineListTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UnitTreeWindowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TestHostSinks.cpp
  ${CMAKE_SOURCE_DIR}/resources/forms.rc
)
target_link_libraries(test_window PRIVATE zentrel_window zentrel_testhost)
