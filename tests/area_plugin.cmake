# The plug-in binding: zentrel.dll loaded and driven through its exports and interfaces only,
# with the test host, and the error rule of its methods on its own.
zentrel_test(test_plugin
  ${CMAKE_CURRENT_LIST_DIR}/EntryPointsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlugInObjectTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DockFormTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DockWindowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TypeLibTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SafeCallTest.cpp
)
target_link_libraries(test_plugin PRIVATE zentrel_testsupport zentrel_safecall)
add_dependencies(test_plugin zentrel)
