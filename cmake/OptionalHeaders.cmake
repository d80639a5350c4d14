# A file may use a header the build does not require (`__has_include`), with a fallback for a
# machine without it. The machines here have those headers, so the fallback would never be compiled
# and could break unseen on the first machine without them. Such a file is registered with
# tolvix_without_optional_headers(<its target> <file>...): the target without_optional_headers
# (not part of the default build; CI builds it) compiles it again with TOLVIX_WITHOUT_OPTIONAL_HEADERS
# defined, which every `__has_include` of the project honours, so the fallback meets the same flags
# as the rest. tolvix_check_optional_headers() refuses a configure where a file uses
# `__has_include` and is not registered.

function(tolvix_without_optional_headers target)
  set(name ${target}_without_optional_headers)
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${ARGN})
  get_target_property(libraries ${target} LINK_LIBRARIES)
  get_target_property(includes ${target} INCLUDE_DIRECTORIES)
  if(libraries)
    target_link_libraries(${name} PRIVATE ${libraries})
  endif()
  if(includes)
    target_include_directories(${name} PRIVATE ${includes})
  endif()
  target_compile_definitions(${name} PRIVATE TOLVIX_WITHOUT_OPTIONAL_HEADERS)
  if(NOT TARGET without_optional_headers)
    add_custom_target(without_optional_headers)
  endif()
  add_dependencies(without_optional_headers ${name})
  foreach(source ${ARGN})
    get_filename_component(source ${source} ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY tolvix_optional_header_files ${source})
  endforeach()
endfunction()

# Call once, after every target is defined.
function(tolvix_check_optional_headers)
  get_property(registered GLOBAL PROPERTY tolvix_optional_header_files)
  set(unregistered "")
  foreach(folder app platform server companion host bench tests macos)
    file(GLOB_RECURSE sources ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h
         ${CMAKE_SOURCE_DIR}/${folder}/*.mm)
    foreach(source ${sources})
      file(STRINGS ${source} optional REGEX "__has_include")
      if(optional AND NOT source IN_LIST registered)
        list(APPEND unregistered ${source})
      endif()
    endforeach()
  endforeach()
  if(unregistered)
    list(JOIN unregistered "\n  " files)
    message(FATAL_ERROR "These files use __has_include without tolvix_without_optional_headers(), so their "
                        "fallback is never compiled:\n  ${files}")
  endif()
endfunction()
