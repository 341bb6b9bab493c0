if(WIN32)
  # Static runtimes: pkg-config's -lpthread must find libpthread.a, not the import library of the DLL.
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
endif()
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
if(WIN32)
  # The Windows libcurl is static; without this its header declares DLL imports.
  target_compile_definitions(PkgConfig::CURL INTERFACE CURL_STATICLIB)
endif()
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
if(WIN32)
  # The static libxml2 of the Windows dependencies still marks its API for export, so a DLL that
  # links it (Tessamont.dll) would offer all of libxml2 beside its factory. A copy without the
  # objects' linker directives, which hold nothing but those export marks, is linked instead.
  set(libxml2_original ${pkgcfg_lib_LIBXML2_xml2})
  set(libxml2_unexported ${CMAKE_BINARY_DIR}/win-deps-unexported/libxml2.a)
  if(NOT EXISTS ${libxml2_unexported} OR ${libxml2_original} IS_NEWER_THAN ${libxml2_unexported})
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/win-deps-unexported)
    execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.drectve ${libxml2_original} ${libxml2_unexported}
                    RESULT_VARIABLE objcopy_result)
    if(NOT objcopy_result EQUAL 0)
      message(FATAL_ERROR "cannot strip the export marks from ${libxml2_original}")
    endif()
  endif()
  get_target_property(libxml2_links PkgConfig::LIBXML2 INTERFACE_LINK_LIBRARIES)
  list(FIND libxml2_links "${libxml2_original}" libxml2_at)
  if(libxml2_at LESS 0)
    message(FATAL_ERROR "libxml2's link line does not name ${libxml2_original}")
  endif()
  list(REMOVE_AT libxml2_links ${libxml2_at})
  list(INSERT libxml2_links ${libxml2_at} "${libxml2_unexported}")
  set_target_properties(PkgConfig::LIBXML2 PROPERTIES INTERFACE_LINK_LIBRARIES "${libxml2_links}")
endif()
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)

if(WIN32)
  # The libraries' static link lines name system libraries with -l, which find_library resolves
  # to import libraries (libpthread.dll.a) where a static archive lies beside them: winpthread
  # then arrived twice, as the DLL's import library and inside the static runtime. The static
  # archive is linked instead wherever there is one.
  foreach(package CURL LIBXML2 SDL2 FREETYPE)
    get_target_property(links PkgConfig::${package} INTERFACE_LINK_LIBRARIES)
    set(static_links)
    foreach(link IN LISTS links)
      string(REGEX REPLACE "\\.dll\\.a$" ".a" static_archive "${link}")
      if(NOT static_archive STREQUAL link AND EXISTS "${static_archive}")
        set(link "${static_archive}")
      endif()
      list(APPEND static_links "${link}")
    endforeach()
    set_target_properties(PkgConfig::${package} PROPERTIES INTERFACE_LINK_LIBRARIES "${static_links}")
  endforeach()
  # Archives that libcurl's static link line names by their path (nghttp2's, zlib's) arrive as
  # link options, which stand before every library on the command line and so resolve nothing
  # of libcurl's: they are linked after it instead.
  get_target_property(curl_options PkgConfig::CURL INTERFACE_LINK_OPTIONS)
  if(curl_options)
    set(curl_archives ${curl_options})
    list(FILTER curl_archives INCLUDE REGEX "\\.a$")
    list(REMOVE_DUPLICATES curl_archives)
    list(FILTER curl_options EXCLUDE REGEX "\\.a$")
    get_target_property(curl_links PkgConfig::CURL INTERFACE_LINK_LIBRARIES)
    set_target_properties(PkgConfig::CURL PROPERTIES INTERFACE_LINK_OPTIONS "${curl_options}"
                                                     INTERFACE_LINK_LIBRARIES "${curl_links};${curl_archives}")
  endif()
endif()

# cpp-httplib is used by the tests and the demo's site server only.
find_path(HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
add_library(httplib INTERFACE)
target_include_directories(httplib INTERFACE ${HTTPLIB_INCLUDE_DIR})
if(WIN32)
  # Header only there (scripts/win-deps builds no Brotli).
  find_package(OpenSSL 3 REQUIRED COMPONENTS SSL Crypto)
  target_link_libraries(httplib INTERFACE OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB ws2_32 crypt32 Threads::Threads)
  target_compile_definitions(httplib INTERFACE CPPHTTPLIB_OPENSSL_SUPPORT CPPHTTPLIB_ZLIB_SUPPORT)
else()
  find_library(HTTPLIB_LIBRARY cpp-httplib REQUIRED)
  target_link_libraries(httplib INTERFACE ${HTTPLIB_LIBRARY} Threads::Threads)
  target_compile_definitions(httplib INTERFACE CPPHTTPLIB_OPENSSL_SUPPORT CPPHTTPLIB_ZLIB_SUPPORT CPPHTTPLIB_BROTLI_SUPPORT)
endif()

if(QUILLARN_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(QUILLARN_BENCH)
  find_package(benchmark REQUIRED)
endif()
