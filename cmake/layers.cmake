# Layers the build enforces. Each folder of src/ is one static library, kps_<folder>,
# declared with the folders it may use:
#
#   kps_layer(costing SOURCES ${sources} USES reports frame platform)
#
# Its sources are compiled against an include root of its own: a directory of links to
# the folder itself and to the folders it may use, directly or through one of them, and
# nothing else. An include of any other folder ("calendar/dates.h" from frame/) names no
# file there, so the build fails at that line. The test layers.includes checks the
# headers too (scripts/check_layer_includes.sh). The library links the libraries it uses,
# so a folder's code reaches only what its includes could declare.

set(KPS_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layer_roots)

function(kps_layer folder)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "SOURCES;USES")
  set(target kps_${folder})
  foreach(used IN LISTS layer_USES)
    if(NOT TARGET kps_${used})
      message(FATAL_ERROR "${folder} uses ${used}, which is not a library declared below it")
    endif()
  endforeach()

  # Everything reachable through the folders used is visible too (their headers include
  # their own layers' headers).
  set(visible ${folder})
  foreach(used IN LISTS layer_USES)
    get_property(reach GLOBAL PROPERTY KPS_VISIBLE_${used})
    list(APPEND visible ${reach})
  endforeach()
  list(REMOVE_DUPLICATES visible)
  set_property(GLOBAL PROPERTY KPS_VISIBLE_${folder} ${visible})
  # For the include check of the tests: "folder=seen,seen,...".
  string(REPLACE ";" "," seen "${visible}")
  set_property(GLOBAL APPEND PROPERTY KPS_LAYER_RULES "${folder}=${seen}")

  set(root ${KPS_LAYER_ROOTS}/${folder})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(name IN LISTS visible)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${name} ${root}/${name} SYMBOLIC)
  endforeach()

  add_library(${target} STATIC ${layer_SOURCES})
  target_include_directories(${target} PRIVATE ${root})
  list(TRANSFORM layer_USES PREPEND kps_ OUTPUT_VARIABLE used_targets)
  target_link_libraries(${target} PUBLIC ${used_targets})
endfunction()
