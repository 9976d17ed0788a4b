# zentrel_require(<var>...): stops the configuration with a clear message when a find_program,
# find_path or find_file call found nothing; the message is the call's DOC text.
function(zentrel_require)
  foreach(found IN LISTS ARGN)
    if(NOT ${found})
      get_property(what CACHE ${found} PROPERTY HELPSTRING)
      message(FATAL_ERROR "Not found: ${what}. scripts/setup installs the package; or set ${found}.")
    endif()
  endforeach()
endfunction()
