# The whole plug-in on the tester's road: zentrel.dll with the test host, its panel read through
# its controls, the per-project results file read by the operating system.
zentrel_test(test_endtoend ${CMAKE_CURRENT_LIST_DIR}/EndToEndTest.cpp)
target_link_libraries(test_endtoend PRIVATE zentrel_testsupport)
add_dependencies(test_endtoend zentrel)

# The demo's road, with the sample project, as scripts/demo runs it.
set(demo_work ${CMAKE_BINARY_DIR}/demo-test)
file(MAKE_DIRECTORY ${demo_work})
file(RELATIVE_PATH demo_sample ${demo_work} ${CMAKE_SOURCE_DIR}/demo/sample)
add_test(NAME demo_road COMMAND ${ZENTREL_RUN} $<TARGET_FILE:zentrel_demo> ${demo_sample} . WORKING_DIRECTORY ${demo_work})
