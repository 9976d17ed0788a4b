# The tree list: its model, its views on real list-view and tree-view windows, the spin editor and
# automatic drag, all driven by real window messages.
zentrel_test(test_treelist
  ${CMAKE_CURRENT_LIST_DIR}/TreeListModelTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TreeListTest.cpp)
target_link_libraries(test_treelist PRIVATE zentrel_classlib)
