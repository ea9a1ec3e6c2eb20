# Included from bench/CMakeLists.txt: the RTF reader's speed figures.
add_executable(rtf_bench ${CMAKE_CURRENT_LIST_DIR}/rtf_bench.cpp)
# quillbex_core for GetTextFromRTF, the long-text routines' conversion
target_link_libraries(rtf_bench PRIVATE qbrtf quillbex_core benchmark::benchmark)
set(QB_RTF_CORPUS_DIR "${PROJECT_SOURCE_DIR}/../shared/rtf-corpus" CACHE PATH "the shared RTF corpus")
target_compile_definitions(rtf_bench PRIVATE QB_RTF_CORPUS_DIR="${QB_RTF_CORPUS_DIR}")
qb_warnings(rtf_bench)
