# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

# kaviron_add_variant(suffix FLAGS flags... [LIBMNG_FLAGS flags...]
#   [WITH_HOST]) builds the layers of a loaded add-on and of the playback
# again, compiled and linked with FLAGS (a sanitizer): the kits be<suffix>,
# libmng kaviron_libmng<suffix> (with LIBMNG_FLAGS as well), the decoder
# core kaviron_decode<suffix>, the add-on's objects kaviron_objects<suffix>
# with the image Kaviron<suffix>.so, and the player kaviron_player<suffix>,
# so that a test program can load an add-on, or play, with every layer
# instrumented; WITH_HOST, the encoder kaviron_png<suffix>, the animation
# writers kaviron_anim<suffix> and the host's library kaviron_host<suffix>
# as well.
function(kaviron_add_variant suffix)
  cmake_parse_arguments(ARG "WITH_HOST" "" "FLAGS;LIBMNG_FLAGS" ${ARGN})
  kaviron_add_be(be${suffix} ${ARG_FLAGS})
  kaviron_add_libmng(kaviron_libmng${suffix} ${ARG_FLAGS} ${ARG_LIBMNG_FLAGS})
  kaviron_add_decode(SUFFIX ${suffix} BE be${suffix}
    LIBMNG kaviron_libmng${suffix} OPTIONS ${ARG_FLAGS})
  kaviron_add_addon(SUFFIX ${suffix} BE be${suffix}
    DECODE kaviron_decode${suffix} OPTIONS ${ARG_FLAGS})
  kaviron_add_player(SUFFIX ${suffix} BE be${suffix}
    DECODE kaviron_decode${suffix} OPTIONS ${ARG_FLAGS})
  if(ARG_WITH_HOST)
    kaviron_add_png(SUFFIX ${suffix} BE be${suffix} OPTIONS ${ARG_FLAGS})
    kaviron_add_anim(SUFFIX ${suffix} PNG kaviron_png${suffix}
      OPTIONS ${ARG_FLAGS})
    kaviron_add_host(SUFFIX ${suffix} BE be${suffix}
      DECODE kaviron_decode${suffix} PLAYER kaviron_player${suffix}
      PNG kaviron_png${suffix} ANIM kaviron_anim${suffix}
      OPTIONS ${ARG_FLAGS})
  endif()
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # clang puts the sanitizer runtimes into executables only: the shared
    # libraries take them from the program that loads them.
    target_link_options(be${suffix} PRIVATE -Wl,-z,undefs)
    target_link_options(Kaviron${suffix} PRIVATE -Wl,-z,undefs)
  endif()
endfunction()
