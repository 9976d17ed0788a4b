zentrel_test(test_testhost TestHostSinks.cpp TestHostManagerTest.cpp TestHostProjectTest.cpp TestHostRunnerTest.cpp
             TestHostLogTest.cpp)
target_link_libraries(test_testhost PRIVATE zentrel_testhost)
