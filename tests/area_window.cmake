zentrel_test(test_window
  RoutineListTest.cpp
)
target_link_libraries(test_window PRIVATE zentrel_window)
