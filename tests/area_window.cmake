zentrel_test(test_window
  RoutineListTest.cpp
  WindowTest.cpp
  ${CMAKE_SOURCE_DIR}/resources/forms.rc
)
target_link_libraries(test_window PRIVATE zentrel_window zentrel_testhost)
