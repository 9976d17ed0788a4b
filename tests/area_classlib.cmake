# The class library and the hosted-window base class.
file(GLOB classlib_test_resource_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/resources/*)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/classlib_test.rc PROPERTIES
  OBJECT_DEPENDS "${classlib_test_resource_files}")

zentrel_test(test_classlib
  ClasslibControlsTest.cpp
  ClasslibFormResourceTest.cpp
  ClasslibActionsMenusTest.cpp
  ClasslibPartsTest.cpp
  ClasslibDragTest.cpp
  ClasslibKitTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/classlib_test.rc)
target_link_libraries(test_classlib PRIVATE zentrel_classlib)

zentrel_test(test_basechld BaseChildTest.cpp)
target_link_libraries(test_basechld PRIVATE zentrel_window zentrel_testsupport zentrel_forms)
