# Fails when a file of the tree includes a path that climbs out of its folder ("../"): the
# compiler finds such a file beside the includer's own location, past the layer's include path.
# Usage: cmake -DROOT=<source dir> -P no_climbing_includes.cmake
set(found "")
foreach(dir platform host tables procedures server tests bench fuzz)
  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${dir}/*.h ${ROOT}/${dir}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.")
    foreach(line ${lines})
      list(APPEND found "${file}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " listing)
  message(FATAL_ERROR "includes that climb out of their folder (name the header from the tree's root):\n  ${listing}")
endif()
