# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.

# kaviron_compile_as_addon(target [flags...]) compiles target as all code
# inside the add-on's image is compiled, the add-on's own and the decoder
# core's: hidden by default, so that only the names the add-on marks
# _EXPORT leave the image; position-independent; with the project's
# warnings and flags; and without exceptions, since none is used inside the
# add-on, so none can cross its boundary.
function(kaviron_compile_as_addon target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE ${KAVIRON_WARNINGS} -fno-exceptions
    ${ARGN})
endfunction()
