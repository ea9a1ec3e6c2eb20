# libFuzzer target for the xBase expression language; included from fuzz/CMakeLists.txt in the
# clang build with -DQB_FUZZ=ON. Run: xbase_fuzz -max_total_time=60 fuzz/xbase_seeds
add_executable(xbase_fuzz ${CMAKE_CURRENT_LIST_DIR}/xbase_fuzz.cpp)
target_link_libraries(xbase_fuzz PRIVATE qbplatform)
target_compile_options(xbase_fuzz PRIVATE -fsanitize=fuzzer)
target_link_options(xbase_fuzz PRIVATE -fsanitize=fuzzer)
