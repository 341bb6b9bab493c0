# Adds every direct sub-folder of DIR that has a CMakeLists.txt (or DIR itself
# when it has one), so each part of the tree owns its own build file.
#
# QUILLARN_PARTS (a list of source-relative folders, empty = everything) limits the
# build to those folders and what lies on the way to them, e.g.
#   -DQUILLARN_PARTS="platform/text;platform/fs;tests/text"
set(QUILLARN_PARTS "" CACHE STRING "Build only these source folders (empty: all)")

function(quillarn_part_enabled path result)
  if(NOT QUILLARN_PARTS)
    set(${result} TRUE PARENT_SCOPE)
    return()
  endif()
  foreach(part ${QUILLARN_PARTS})
    string(FIND "${path}/" "${part}/" a)
    string(FIND "${part}/" "${path}/" b)
    if(a EQUAL 0 OR b EQUAL 0)
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

function(add_present_subdirectories dir)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  quillarn_part_enabled("${rel}" dir_on)
  if(NOT dir_on)
    return()
  endif()
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
    return()
  endif()
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    quillarn_part_enabled("${rel}/${child}" child_on)
    if(child_on AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# quillarn_add_gtest(NAME sources... [LIBS libs...] [LABELS labels...])
# One GoogleTest executable registered with CTest; the test binaries find the
# programs and libraries of the build through these definitions.
function(quillarn_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    QUILLARN_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
    QUILLARN_LIB_DIR="${CMAKE_LIBRARY_OUTPUT_DIRECTORY}"
    QUILLARN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(T_LABELS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${T_LABELS}" TIMEOUT 300)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()
