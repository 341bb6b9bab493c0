# Cross build for 64-bit Windows with Debian's mingw-w64. The posix threads model is the
# one whose libstdc++ has std::thread, std::mutex and std::condition_variable.
# Libraries come from the prefix scripts/win-deps fills; the tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUILLARN_WIN_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUILLARN_WIN_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUILLARN_WIN_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${QUILLARN_WIN_HOST}-windres)

if(NOT QUILLARN_WIN_DEPS_PREFIX)
  if(DEFINED ENV{QUILLARN_WIN_DEPS})
    set(QUILLARN_WIN_DEPS_PREFIX "$ENV{QUILLARN_WIN_DEPS}/current")
  else()
    set(QUILLARN_WIN_DEPS_PREFIX /var/cache/quillarn/win-deps/current)
  endif()
endif()
# try_compile projects get the variable too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUILLARN_WIN_DEPS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${QUILLARN_WIN_HOST} ${QUILLARN_WIN_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the Windows prefix, and static links need the libraries' own dependencies.
# (scripts/win-deps passes a list of prefixes while it builds the libraries one by one.)
list(TRANSFORM QUILLARN_WIN_DEPS_PREFIX APPEND /lib/pkgconfig OUTPUT_VARIABLE pkg_config_dirs)
string(REPLACE ";" ":" pkg_config_dirs "${pkg_config_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${pkg_config_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static)
set(OPENSSL_USE_STATIC_LIBS TRUE)

# Static runtimes (libgcc, libstdc++, winpthread): the programs and libraries need no DLL
# beyond the system's own, so they run on a plain Windows.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

find_program(QUILLARN_WINE wine)
if(QUILLARN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLARN_WINE})
endif()
