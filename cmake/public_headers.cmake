# The headers a library target offers to its users, copied into an include tree of their own.
#
# pc98_public_headers(TARGET DIR HEADER...) takes the given headers (paths relative to the source
# root) and every project header they include, directly or through one another, outside
# include/ (which is installed whole). It copies them into ${PROJECT_BINARY_DIR}/include/DIR with
# their relative paths, which is the target's include directory in the build tree, and installs
# them into include/DIR. A user's include path so holds these headers and nothing else of the
# source tree.

function(pc98_header_closure out)
  set(todo ${ARGN})
  set(seen "")
  while(todo)
    list(POP_FRONT todo header)
    if(header IN_LIST seen OR header MATCHES "^pc98gfx/")
      continue()
    endif()
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${header})
      message(FATAL_ERROR "pc98gfx: public header ${header} not found")
    endif()
    list(APPEND seen ${header})
    file(STRINGS ${PROJECT_SOURCE_DIR}/${header} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
      list(APPEND todo ${included})
    endforeach()
  endwhile()
  list(SORT seen)
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(pc98_public_headers target dir)
  pc98_header_closure(headers ${ARGN})
  set(tree ${PROJECT_BINARY_DIR}/include/${dir})
  foreach(header IN LISTS headers)
    configure_file(${PROJECT_SOURCE_DIR}/${header} ${tree}/${header} COPYONLY)
    get_filename_component(sub ${header} DIRECTORY)
    install(FILES ${PROJECT_SOURCE_DIR}/${header}
      DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${dir}/${sub} COMPONENT pc98gfx_development)
  endforeach()
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${tree}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/${dir}>)
endfunction()
