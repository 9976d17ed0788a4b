# The run engine and drag and drop: the run-list window in a container of the test host, driven
# through its Run button and real mouse drags.
zentrel_test(test_engine
  ${CMAKE_CURRENT_LIST_DIR}/support/EngineFixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RunEngineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DragDropTest.cpp
)
target_link_libraries(test_engine PRIVATE zentrel_testwindow zentrel_forms)
