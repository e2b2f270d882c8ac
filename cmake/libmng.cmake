# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# libmng, gamma-only: Debian's source package compiled here without a
# colour-management engine. Debian's binary libmng uses lcms2, which changes
# the colours of images that carry cHRM, sRGB or iCCP chunks.

option(KAVIRON_USE_SYSTEM_LIBMNG
  "Link the system's libmng instead of building the gamma-only one" OFF)

find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)

if(KAVIRON_USE_SYSTEM_LIBMNG)
  message(WARNING
    "Linking the system's libmng. It is built with a colour-management "
    "engine: images with cHRM, sRGB or iCCP chunks will decode to different "
    "colours than with the gamma-only libmng this project normally builds.")
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SYSTEM_MNG REQUIRED IMPORTED_TARGET libmng)
  add_library(kaviron_libmng INTERFACE)
  target_link_libraries(kaviron_libmng INTERFACE PkgConfig::SYSTEM_MNG)
  function(kaviron_add_libmng name)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE kaviron_libmng)
  endfunction()
  return()
endif()

# Debian's source, as unpacked (with Debian's patches), stays untouched in
# libmng-debian; libmng-src, which is compiled, is a copy of it with the
# project's own series (patches/libmng/*.patch, in name order) applied, made
# anew whenever the series changes.
set(LIBMNG_PRISTINE_DIR "${CMAKE_BINARY_DIR}/libmng-debian")
set(LIBMNG_SOURCE_DIR "${CMAKE_BINARY_DIR}/libmng-src")
if(NOT EXISTS "${LIBMNG_PRISTINE_DIR}/libmng.h")
  message(STATUS "Fetching Debian's libmng source package")
  execute_process(
    COMMAND "${PROJECT_SOURCE_DIR}/scripts/fetch-libmng.sh"
            "${CMAKE_BINARY_DIR}/apt" "${LIBMNG_PRISTINE_DIR}"
    RESULT_VARIABLE fetch_result)
  if(NOT fetch_result EQUAL 0)
    message(FATAL_ERROR
      "Could not fetch libmng's source package. Configure with "
      "-DKAVIRON_USE_SYSTEM_LIBMNG=ON to use the system's libmng instead.")
  endif()
endif()

file(GLOB LIBMNG_PATCHES CONFIGURE_DEPENDS
  "${PROJECT_SOURCE_DIR}/patches/libmng/*.patch")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${LIBMNG_PATCHES} "${PROJECT_SOURCE_DIR}/scripts/patch-libmng.sh")
execute_process(
  COMMAND "${PROJECT_SOURCE_DIR}/scripts/patch-libmng.sh"
          "${LIBMNG_PRISTINE_DIR}" "${PROJECT_SOURCE_DIR}/patches/libmng"
          "${LIBMNG_SOURCE_DIR}"
  RESULT_VARIABLE patch_result)
if(NOT patch_result EQUAL 0)
  message(FATAL_ERROR "libmng's patch series does not apply (see above)")
endif()

set(LIBMNG_SOURCES
  callback_xs chunk_descr chunk_io chunk_prc chunk_xs cms display dither
  error filter hlapi jpeg object_prc pixels prop_xs read trace write zlib)
list(TRANSFORM LIBMNG_SOURCES PREPEND "${LIBMNG_SOURCE_DIR}/libmng_")
list(TRANSFORM LIBMNG_SOURCES APPEND ".c")

# kaviron_add_libmng(name [compile options...]) builds one static copy, so the
# sanitizer builds can have an instrumented one of their own.
function(kaviron_add_libmng name)
  add_library(${name} STATIC ${LIBMNG_SOURCES})
  # MNG_BUILD_SO selects the feature set Debian's shared library has (read,
  # write, display, JNG, chunk access and storage); MNG_FULL_CMS is left out
  # and MNG_GAMMA_ONLY kept, so no colour-management engine is compiled in.
  target_compile_definitions(${name} PRIVATE MNG_BUILD_SO MNG_GAMMA_ONLY=)
  target_compile_definitions(${name} INTERFACE MNG_USE_SO)
  target_include_directories(${name} SYSTEM PUBLIC "${LIBMNG_SOURCE_DIR}")
  # Debian's patches drop <stdio.h> from libmng_types.h, which libmng's own
  # sources need; the project's code includes libmng through
  # decode/MNGLibrary.h, which includes <stdio.h> first.
  target_compile_options(${name} PRIVATE -include stdio.h -w ${ARGN})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(${name} PUBLIC ZLIB::ZLIB JPEG::JPEG m)
endfunction()

kaviron_add_libmng(kaviron_libmng)
