set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_DEBUG "-g1 -D_GLIBCXX_ASSERTIONS")

# The build tree is laid out like an installation, so the command finds its module the same way in both.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib/trellion)
# A program finds our libraries in the folder beside its own, and each library the others beside it (as
# `library_link_settings` sets, once every target is made). The loader looks in every folder of a run path, and in some
# folders below each one, for each library that a program or library needs, the system's too, before it asks its
# cache: a folder that serves neither would only be looked through in vain by every command.
set(CMAKE_INSTALL_RPATH "$ORIGIN/../lib/trellion")
# So the build tree needs no run path of its own either. That one would be padded with empty entries, to make room for
# the installed one, and the loader reads each empty entry as the working folder: it would look there for every library.
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)

add_compile_options(-Wall -Wextra -Werror -Wno-missing-field-initializers -fno-semantic-interposition)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 raises these inside its own string and vector code when optimising.
  add_compile_options(-Wno-restrict -Wno-stringop-overread -Wno-stringop-overflow -Wno-array-bounds)
endif()
add_link_options(LINKER:--as-needed)

set(TRELLION_SANITIZERS "" CACHE STRING "Sanitizers to build with, separated by commas")
if(TRELLION_SANITIZERS)
  add_compile_options(-fsanitize=${TRELLION_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${TRELLION_SANITIZERS})
endif()

option(TRELLION_FUZZ "Build the coverage-guided fuzzer as well (with clang)" OFF)
# The fuzzer steers by the coverage of all our code; -O1 keeps its runs quick enough to explore.
if(TRELLION_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link -O1)
endif()

find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE})
endif()

# Linking the many test programs is several times quicker with it.
find_program(MOLD mold)
if(MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# Gives each shared library and module below `directory` the run path of its own folder, and has it call its own
# functions directly: the loader otherwise looks each of them up among those of every object loaded before it, at the
# first call, as another object could have a function of the same name in its place, which none of ours has.
function(library_link_settings directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
      set_property(TARGET ${target} APPEND PROPERTY LINK_OPTIONS "LINKER:-Bsymbolic-functions")
    endif()
  endforeach()
  get_property(folders DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(folder ${folders})
    library_link_settings(${folder})
  endforeach()
endfunction()
