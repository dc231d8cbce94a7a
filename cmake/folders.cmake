# Each source folder is one target, named after its path: host/network is host_network.
#
# Includes are rooted at the repository, but the root itself is on no include path. A target offers a private root that
# holds a link to its own folder alone, so including from a folder that one does not depend on fails to compile.

function(folder_name directory out)
  file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${directory})
  string(REPLACE "/" "_" name ${path})
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# Makes the current folder includable as `path` for `target` and for what depends on it.
function(offer_folder target scope path)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  cmake_path(GET path PARENT_PATH parent)
  file(MAKE_DIRECTORY ${root}/${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${path} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()

# folder_library([SHARED] [USES targets...] [PRIVATE targets...] [EXCLUDE files or sub-folders...])
function(folder_library)
  cmake_parse_arguments(arg "SHARED" "" "USES;PRIVATE;EXCLUDE" ${ARGN})
  folder_name(${CMAKE_CURRENT_SOURCE_DIR} name)
  file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} *.cpp)
  foreach(excluded ${arg_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${excluded}")
  endforeach()

  if(NOT sources)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${arg_USES})
    offer_folder(${name} INTERFACE ${path})
    return()
  endif()
  if(arg_SHARED)
    add_library(${name} SHARED ${sources})
  else()
    add_library(${name} STATIC ${sources})
  endif()
  target_link_libraries(${name} PUBLIC ${arg_USES} PRIVATE ${arg_PRIVATE})
  offer_folder(${name} PUBLIC ${path})
endfunction()
