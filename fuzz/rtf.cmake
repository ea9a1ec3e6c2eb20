# Included from fuzz/CMakeLists.txt (QB_FUZZ=ON, clang): libFuzzer target for the RTF reader.
add_executable(rtf_reader_fuzz ${CMAKE_CURRENT_LIST_DIR}/rtf_reader_fuzz.cpp)
target_compile_options(rtf_reader_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(rtf_reader_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(rtf_reader_fuzz PRIVATE qbrtf)
qb_warnings(rtf_reader_fuzz)
