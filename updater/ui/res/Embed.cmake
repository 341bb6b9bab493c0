# Turns picture files into a C++ source that registers them with gfx by number.
# Called at build time: cmake -DOUTPUT=<file.cpp> -DENTRIES="id:type:path;..." -P Embed.cmake
set(body "")
set(calls "")
foreach(entry ${ENTRIES})
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 id)
  list(GET parts 1 type)
  list(GET parts 2 path)
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND body "const uint8_t kResource${id}[] = {\n${bytes}\n};\n")
  string(APPEND calls "    gfx::RegisterResource(${id}, gfx::ResourceType::${type}, kResource${id});\n")
endforeach()
set(content "// Generated from the committed pictures by Embed.cmake; do not edit.
#include \"updater/ui/res/UpdaterResources.h\"

#include <cstdint>

#include \"platform/gfx/Resources.h\"

namespace {
${body}}  // namespace

void RegisterUpdaterResources() {
${calls}}
")
file(WRITE "${OUTPUT}.tmp" "${content}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
