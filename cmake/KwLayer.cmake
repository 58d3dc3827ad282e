# One library per folder of the code. Each library hands out only its own folder's headers:
# the include directory it exports holds a single link, <build>/layers/<folder>/<folder>,
# pointing at the folder, so `#include "mesh/Mesh.h"` works for a library that links kw_mesh
# and fails to compile for one that does not.
#
# kw_layer(<target> <folder> [SOURCES <files...>] [DEPS <targets...>])
# Without sources the library is an interface library of headers.
function(kw_layer target folder)
  cmake_parse_arguments(L "" "" "SOURCES;DEPS" ${ARGN})
  set(root "${PROJECT_BINARY_DIR}/layers/${folder}")
  get_filename_component(parent "${root}/${folder}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  if(NOT EXISTS "${root}/${folder}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
  endif()
  if(L_SOURCES)
    set(scope PUBLIC)
    add_library(${target} STATIC ${L_SOURCES})
  else()
    set(scope INTERFACE)
    add_library(${target} INTERFACE)
  endif()
  target_include_directories(${target} ${scope} "${root}")
  if(L_DEPS)
    target_link_libraries(${target} ${scope} ${L_DEPS})
  endif()
endfunction()
