# The plug-in object's notification handlers and the per-project results file: the real object
# built in the test's own module (which carries its type library and forms), notified by the
# test host and run through the host's runner.
zentrel_test(test_notify
  ${CMAKE_CURRENT_LIST_DIR}/support/NotifyFixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TestNotificationsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UnitNotificationsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProjectNotificationsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DragAcrossProgramsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReentryTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/FreedMemoryGuard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MethodTableTest.cpp
)
target_link_libraries(test_notify PRIVATE zentrel_plugin zentrel_testwindow zentrel_module_resources)
# Its re-entry tests load zentrel.dll as the host does.
add_dependencies(test_notify zentrel)

# Another program with a control of the class library, whose windows the tests drag over.
add_executable(foreign_window ${CMAKE_CURRENT_LIST_DIR}/ForeignWindow.cpp)
target_link_libraries(foreign_window PRIVATE zentrel_classlib)
add_dependencies(test_notify foreign_window)
