# The run-list window docked in a container of the test host, driven by real window messages.
# The form resources take the pictures in too: a changed picture rebuilds them (for every test
# program of this folder, as the last word on the property).
file(GLOB window_resource_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/forms/*.form
     ${CMAKE_SOURCE_DIR}/resources/*.pic)
set_source_files_properties(${CMAKE_SOURCE_DIR}/resources/forms.rc PROPERTIES OBJECT_DEPENDS "${window_resource_files}")
zentrel_test(test_window
  ${CMAKE_CURRENT_LIST_DIR}/RoutineListTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UnitTreeWindowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelLayoutTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TestHostSinks.cpp
  ${CMAKE_SOURCE_DIR}/resources/forms.rc
)
target_link_libraries(test_window PRIVATE zentrel_window zentrel_testhost)
target_sources(test_window PRIVATE ${CMAKE_CURRENT_LIST_DIR}/PanelPictureTest.cpp)
target_compile_definitions(test_window PRIVATE ZENTREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
