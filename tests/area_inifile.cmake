zentrel_test(test_inifile ${CMAKE_CURRENT_LIST_DIR}/IniFileTest.cpp)
target_link_libraries(test_inifile PRIVATE zentrel_classlib)
