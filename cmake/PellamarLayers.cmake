# Layers that only point down. Every folder of the program is a static library of its own, and
# every library sees only its own headers and those of the libraries it links: the headers of a
# folder are linked one by one into a staging folder of its library, which is that library's only
# include folder. An include of a folder the library does not link (a layer above it, or a
# subfolder of its own that is a layer of its own) therefore finds no header and fails the build.

# pellamar_stage_headers(<target> <folder> [ONLY <names>] [EXCLUDE <names>])
# Makes the headers of <folder> (relative to the project, not its subfolders) visible to <target>
# and to what links it, as "<folder>/<name>.h": all of them, or only the ones named.
function(pellamar_stage_headers target folder)
  cmake_parse_arguments(ARG "" "" "ONLY;EXCLUDE" ${ARGN})
  string(REPLACE "/" "_" stage_name "${folder}")
  set(stage ${PROJECT_BINARY_DIR}/layers/${target}_${stage_name})
  file(REMOVE_RECURSE ${stage})
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  foreach(header ${headers})
    get_filename_component(name ${header} NAME)
    if(ARG_ONLY AND NOT name IN_LIST ARG_ONLY)
      continue()
    endif()
    if(NOT name IN_LIST ARG_EXCLUDE)
      file(MAKE_DIRECTORY ${stage}/${folder})
      file(CREATE_LINK ${header} ${stage}/${folder}/${name} SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${stage})
  else()
    target_include_directories(${target} PUBLIC ${stage})
  endif()
endfunction()

# pellamar_layer(<target> <folder> [LINKS <targets>] [EXCLUDE <header names>] [SKIP <source names>])
# A static library of the sources and headers of <folder> that links the layers below it.
function(pellamar_layer target folder)
  cmake_parse_arguments(ARG "" "" "LINKS;EXCLUDE;SKIP" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp
                                      ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  foreach(skip ${ARG_SKIP})
    list(FILTER sources EXCLUDE REGEX "/${skip}$")
  endforeach()
  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(compiled)
    add_library(${target} STATIC ${sources})
    target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  else()
    add_library(${target} INTERFACE)  # headers only, so far
    target_link_libraries(${target} INTERFACE ${ARG_LINKS})
  endif()
  pellamar_stage_headers(${target} ${folder} EXCLUDE ${ARG_EXCLUDE})
endfunction()
