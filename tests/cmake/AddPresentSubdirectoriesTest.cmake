# Configures fixture projects that call add_present_subdirectories(parts) and checks which
# folders were added and which configurations were refused.
# Run with -DHELPERS=<cmake/Helpers.cmake> -DWORK_DIR=<scratch folder>.
cmake_minimum_required(VERSION 3.25)

# Writes a project whose parts/ holds the given entries: "x/" a folder with a build file
# that reports itself, "x/-" a folder without one, anything else a plain file. The build
# folder goes too: a cache left by an earlier run would keep that run's QUILLARN_PARTS.
function(make_fixture name)
  set(root ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${root} ${root}-build)
  file(WRITE ${root}/CMakeLists.txt
    "cmake_minimum_required(VERSION 3.25)\nproject(Fixture LANGUAGES NONE)\n"
    "include(${HELPERS})\nadd_present_subdirectories(parts)\n")
  foreach(entry ${ARGN})
    if(entry MATCHES "^(.*)/-$")
      file(MAKE_DIRECTORY ${root}/parts/${CMAKE_MATCH_1})
      file(WRITE ${root}/parts/${CMAKE_MATCH_1}/notes.txt "no build file here\n")
    elseif(entry MATCHES "^(.*)/$")
      file(WRITE ${root}/parts/${CMAKE_MATCH_1}/CMakeLists.txt "message(STATUS \"added part ${CMAKE_MATCH_1}\")\n")
    else()
      file(WRITE ${root}/parts/${entry} "plain file\n")
    endif()
  endforeach()
endfunction()

# Configures fixture `name` with the given -D options; sets <name>_result and <name>_output.
function(configure_fixture name)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/${name} -B ${WORK_DIR}/${name}-build ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${name}_result ${result} PARENT_SCOPE)
  set(${name}_output "${out}${err}" PARENT_SCOPE)
endfunction()

function(expect_success name)
  if(NOT ${name}_result EQUAL 0)
    message(FATAL_ERROR "${name}: configuration failed:\n${${name}_output}")
  endif()
endfunction()

function(expect_failure name)
  if(${name}_result EQUAL 0)
    message(FATAL_ERROR "${name}: configuration succeeded but should have stopped:\n${${name}_output}")
  endif()
endfunction()

function(expect_output name text)
  string(FIND "${${name}_output}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${name}: output lacks \"${text}\":\n${${name}_output}")
  endif()
endfunction()

function(expect_no_output name text)
  string(FIND "${${name}_output}" "${text}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${name}: output has \"${text}\":\n${${name}_output}")
  endif()
endfunction()

# Every sub-folder with a build file is added; plain files and dot-folders are no parts.
make_fixture(all_present alpha/ beta/ README.md .cache/-)
configure_fixture(all_present)
expect_success(all_present)
expect_output(all_present "added part alpha")
expect_output(all_present "added part beta")

# A sub-folder without its build file stops the configuration and is named.
make_fixture(one_missing alpha/ beta/- gamma/)
configure_fixture(one_missing)
expect_failure(one_missing)
expect_output(one_missing "parts/beta has no CMakeLists.txt")

# ... unless the selected parts leave it out: then it is skipped and the rest is built.
make_fixture(missing_not_selected alpha/ beta/- gamma/)
configure_fixture(missing_not_selected "-DQUILLARN_PARTS=parts/alpha")
expect_success(missing_not_selected)
expect_output(missing_not_selected "added part alpha")
expect_no_output(missing_not_selected "added part gamma")

# A selection naming the folder without a build file still stops.
make_fixture(missing_selected alpha/ beta/-)
configure_fixture(missing_selected "-DQUILLARN_PARTS=parts/beta")
expect_failure(missing_selected)
expect_output(missing_selected "parts/beta has no CMakeLists.txt")

# A folder with a build file of its own is added as one part; its sub-folders are its business.
make_fixture(own_build_file alpha/- "CMakeLists.txt")
file(WRITE ${WORK_DIR}/own_build_file/parts/CMakeLists.txt "message(STATUS \"added part parts\")\n")
configure_fixture(own_build_file)
expect_success(own_build_file)
expect_output(own_build_file "added part parts")

# A folder with neither a build file nor sub-folders, and a folder that does not exist, stop too.
make_fixture(only_files README.md)
configure_fixture(only_files)
expect_failure(only_files)
expect_output(only_files "parts has neither a CMakeLists.txt nor sub-folders")

make_fixture(no_folder)
configure_fixture(no_folder)
expect_failure(no_folder)
expect_output(no_folder "there is no folder parts")

# A folder outside the selection is not looked at, whatever it holds.
configure_fixture(no_folder "-DQUILLARN_PARTS=elsewhere")
expect_success(no_folder)
