# pelorun_program_resources(TARGET DESCRIPTION [WITH_ICON]): the manifest
# (win/pelorun.manifest) and the version of the project for a Windows
# program, and the icon unless its own resource script has it already.
function(pelorun_program_resources target description)
  cmake_parse_arguments(ARG "WITH_ICON" "" "" ${ARGN})
  set(PROGRAM_NAME ${target})
  set(PROGRAM_DESCRIPTION ${description})
  set(PELORUN_MANIFEST ${PROJECT_SOURCE_DIR}/win/pelorun.manifest)
  set(PROGRAM_ICON_LINE "")
  if(ARG_WITH_ICON)
    set(PROGRAM_ICON_LINE "128 ICON \"${PROJECT_SOURCE_DIR}/win/pelorun.ico\"")
  endif()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}-info.rc)
  configure_file(${PROJECT_SOURCE_DIR}/win/ProgramInfo.rc.in ${script} @ONLY)
  target_sources(${target} PRIVATE ${script})
  # windres reads the files the script names when it compiles it.
  set_property(SOURCE ${script} APPEND PROPERTY OBJECT_DEPENDS ${PELORUN_MANIFEST} ${PROJECT_SOURCE_DIR}/win/pelorun.ico)
endfunction()
