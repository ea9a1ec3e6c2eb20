# The tree's layers, each a CMake target that names only the layers below it. A layer's include
# path is a folder of the build tree that holds a link to its own source folder alone, so an
# #include of a layer it does not name fails to compile. Tests, benchmarks and fuzz targets see
# every layer (qb_see_all_layers).

set(QB_LAYER_VIEWS "" CACHE INTERNAL "")

# qb_layer(NAME DIR [DEPENDS layer...]): the INTERFACE target NAME carries DIR's headers and
# those of the layers it depends on; code is built by the layer's own object or static library.
function(qb_layer name dir)
  cmake_parse_arguments(L "" "" "DEPENDS" ${ARGN})
  set(view ${CMAKE_BINARY_DIR}/layers/${name})
  get_filename_component(parent ${view}/${dir} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${view}/${dir})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${dir} ${view}/${dir} SYMBOLIC)
  endif()
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${view})
  target_link_libraries(${name} INTERFACE ${L_DEPENDS})
  set(QB_LAYER_VIEWS ${QB_LAYER_VIEWS} ${view} CACHE INTERNAL "")
endfunction()

# qb_layer_objects(NAME SOURCES...): the layer's code as an object library compiled against
# the layer's own view.
function(qb_layer_objects name)
  add_library(${name}_objects OBJECT ${ARGN})
  target_link_libraries(${name}_objects PRIVATE ${name})
  qb_warnings(${name}_objects)
  qb_lock_contracts(${name}_objects)
endfunction()

# For the directory of the calling CMakeLists: every layer's headers plus DIR's own.
function(qb_see_all_layers dir)
  qb_layer(${dir}_support ${dir})
  include_directories(${QB_LAYER_VIEWS})
endfunction()
