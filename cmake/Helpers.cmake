# add_present_subdirectories(DIR) adds DIR when it has a CMakeLists.txt, otherwise every
# direct sub-folder of DIR, so each part of the tree owns its own build file. A folder
# that should be built but has no CMakeLists.txt stops the configuration: a part left
# out silently would only show up as missing programs or tests much later.
#
# "Present" means selected: QUILLARN_PARTS (a list of source-relative folders, empty =
# everything) limits the build to those folders and what lies on the way to them, e.g.
#   -DQUILLARN_PARTS="platform/text;platform/fs;tests/text"
# and a folder outside the selection is skipped without looking at it.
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
  set(path ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${path})
  quillarn_part_enabled("${rel}" dir_on)
  if(NOT dir_on)
    return()
  endif()
  if(NOT IS_DIRECTORY ${path})
    message(FATAL_ERROR "add_present_subdirectories: there is no folder ${rel}")
  endif()
  if(EXISTS ${path}/CMakeLists.txt)
    add_subdirectory(${dir})
  else()
    add_child_subdirectories(${dir})
  endif()
endfunction()

# add_child_subdirectories(DIR [EXCEPT names...]) adds every selected direct sub-folder of
# DIR (folders whose name starts with a dot are not parts); each must have a CMakeLists.txt.
function(add_child_subdirectories dir)
  cmake_parse_arguments(C "" "" "EXCEPT" ${ARGN})
  get_filename_component(path ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${path})
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${path} ${path}/*)
  list(SORT children)
  set(any_folder FALSE)
  foreach(child ${children})
    if(NOT IS_DIRECTORY ${path}/${child} OR child MATCHES "^[.]" OR child IN_LIST C_EXCEPT)
      continue()
    endif()
    set(any_folder TRUE)
    quillarn_part_enabled("${rel}/${child}" child_on)
    if(NOT child_on)
      continue()
    endif()
    if(NOT EXISTS ${path}/${child}/CMakeLists.txt)
      message(FATAL_ERROR "${rel}/${child} has no CMakeLists.txt: give the folder a build file, "
                          "or move it out of ${rel} if it is not a part of the build")
    endif()
    add_subdirectory(${path}/${child})
  endforeach()
  if(NOT any_folder)
    message(FATAL_ERROR "${rel} has neither a CMakeLists.txt nor sub-folders to build")
  endif()
endfunction()

# quillarn_add_gtest(NAME sources... [LIBS libs...] [LABELS labels...] [RESOURCE_LOCK name])
# One GoogleTest executable registered with CTest; the test binaries find the
# programs and libraries of the build through these definitions.
function(quillarn_add_gtest name)
  cmake_parse_arguments(T "" "RESOURCE_LOCK" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    QUILLARN_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
    QUILLARN_LIB_DIR="${CMAKE_LIBRARY_OUTPUT_DIRECTORY}"
    QUILLARN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # RESOURCE_LOCK: tests sharing something of the whole machine (e.g. the desktop's windows).
  set(lock_property)
  if(T_RESOURCE_LOCK)
    set(lock_property RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  set(label_property)
  if(T_LABELS)
    set(label_property LABELS "${T_LABELS}")
  endif()
  if(CMAKE_CROSSCOMPILING)
    # Under Wine every start of a program costs a tenth of a second or more, and starting one is
    # the only step seen to fail at random (once in some 6,000 starts, before the program printed
    # anything): a program's cases run in one process, as gtest runs them itself, and its output
    # names the case that failed.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 900 ${label_property} ${lock_property})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${label_property} TIMEOUT 300 ${lock_property})
  endif()
endfunction()
