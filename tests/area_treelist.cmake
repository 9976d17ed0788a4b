# The tree list: its model, its views on real list-view and tree-view windows, the spin editor and
# automatic drag, all driven by real window messages. The program runs the files' tests last file
# first (so the toolchain orders their registrations): list view, spin editor, unit tree, drag,
# resources, model, as when they were one file.
zentrel_test(test_treelist
  ${CMAKE_CURRENT_LIST_DIR}/TreeListModelTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TreeListResourceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TreeListDragTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TreeListUnitTreeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TreeListSpinEditorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TreeListViewTest.cpp)
target_link_libraries(test_treelist PRIVATE zentrel_classlib)
