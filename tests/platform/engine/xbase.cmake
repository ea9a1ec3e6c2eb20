# xBase expression language tests; included from tests/CMakeLists.txt.
add_executable(xbase_tests ${CMAKE_CURRENT_LIST_DIR}/xbase_test.cpp)
target_link_libraries(xbase_tests PRIVATE GTest::gtest_main qbplatform)
qb_warnings(xbase_tests)
gtest_discover_tests(xbase_tests)
