# Included from bench/CMakeLists.txt: the RTF reader's speed figures.
add_executable(rtf_bench ${CMAKE_CURRENT_LIST_DIR}/rtf_bench.cpp)
target_link_libraries(rtf_bench PRIVATE qbrtf benchmark::benchmark)
set(QB_RTF_CORPUS_DIR "${PROJECT_SOURCE_DIR}/../shared/rtf-corpus" CACHE PATH "the shared RTF corpus")
target_compile_definitions(rtf_bench PRIVATE QB_RTF_CORPUS_DIR="${QB_RTF_CORPUS_DIR}")
qb_warnings(rtf_bench)
