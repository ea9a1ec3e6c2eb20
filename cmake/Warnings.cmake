# Warnings for our own targets only; third-party headers come in as system includes.
# QB_WERROR makes every warning fail the build; CI builds that way.
option(QB_WERROR "Treat warnings as errors" OFF)
function(qb_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wshadow=local)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # gcc 12 at -O2 and above takes libstdc++'s own operator+ of a literal and a moved string for
    # overlapping copies (gcc bug 105329, fixed in 13); it would flag every such expression.
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(QB_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The lock contracts written with platform/rtl/thread_annotations.h, checked by clang for the
# product's code. Tests, benchmarks and fuzz targets drive the engine from one thread and reach
# under the contracts on purpose.
function(qb_lock_contracts target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -Wthread-safety)
  endif()
endfunction()
