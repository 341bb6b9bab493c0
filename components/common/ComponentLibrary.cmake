# quillarn_add_component(<target> OUTPUT_NAME <name> FACTORY <symbol> SOURCES ... LIBS ...)
# Builds one component library: lib<name>.so in <build>/lib, or <name>.dll in <build>/bin
# beside the programs on Windows. The factory is its only export: hidden visibility for our
# code, and for everything else (template code of the C++ library, the static libraries it
# pulls in) a version script on ELF, a module definition file on Windows.
function(quillarn_add_component target)
  cmake_parse_arguments(C "" "OUTPUT_NAME;FACTORY" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${C_SOURCES})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${C_OUTPUT_NAME}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${target} PRIVATE components_common ${C_LIBS})
  if(WIN32)
    quillarn_export_only_factory_pe(${target} ${C_OUTPUT_NAME} ${C_FACTORY})
  else()
    quillarn_export_only_factory_elf(${target} ${C_OUTPUT_NAME} ${C_FACTORY})
  endif()
endfunction()

function(quillarn_export_only_factory_elf target name factory)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  file(WRITE ${map} "{\n  global: ${factory};\n  local: *;\n};\n")
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${map})
  target_compile_definitions(${target} PRIVATE
    "QUILLARN_COMPONENT_EXPORT=__attribute__((visibility(\"default\")))")
  target_link_options(${target} PRIVATE
    "LINKER:--version-script=${map}" "LINKER:--exclude-libs,ALL" "LINKER:-z,defs")
endfunction()

# A host loads the DLL by its plain name (no "lib" prefix) and asks for the factory by its
# undecorated name. Nothing is marked for export in the sources: the .def file alone names
# the export, and the linker exports nothing on its own.
function(quillarn_export_only_factory_pe target name factory)
  set(def ${CMAKE_CURRENT_BINARY_DIR}/${name}.def)
  file(WRITE ${def} "LIBRARY ${name}.dll\nEXPORTS\n  ${factory}\n")
  set_target_properties(${target} PROPERTIES PREFIX "" LINK_DEPENDS ${def})
  target_compile_definitions(${target} PRIVATE QUILLARN_COMPONENT_EXPORT=)
  target_link_options(${target} PRIVATE "${def}" "LINKER:--exclude-all-symbols" "LINKER:--exclude-libs,ALL")
endfunction()
