# quillarn_add_component(<target> OUTPUT_NAME <name> FACTORY <symbol> SOURCES ... LIBS ...)
# Builds one component library into <build>/lib. The factory is its only export: hidden
# visibility for our code, a version script for everything else (template code of the C++
# library included), and the static libraries it pulls in kept out of the dynamic table.
function(quillarn_add_component target)
  cmake_parse_arguments(C "" "OUTPUT_NAME;FACTORY" "SOURCES;LIBS" ${ARGN})
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${C_OUTPUT_NAME}.map)
  file(WRITE ${map} "{\n  global: ${C_FACTORY};\n  local: *;\n};\n")
  add_library(${target} SHARED ${C_SOURCES})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${C_OUTPUT_NAME}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${map})
  target_compile_definitions(${target} PRIVATE
    "QUILLARN_COMPONENT_EXPORT=__attribute__((visibility(\"default\")))")
  target_link_libraries(${target} PRIVATE components_common ${C_LIBS})
  target_link_options(${target} PRIVATE
    "LINKER:--version-script=${map}" "LINKER:--exclude-libs,ALL" "LINKER:-z,defs")
endfunction()
