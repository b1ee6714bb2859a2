# The release version, kept in one file at the repository root, and the
# version resource every shipped program carries.

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../VERSION DX_VERSION LIMIT_COUNT 1)
string(STRIP "${DX_VERSION}" DX_VERSION)
if(NOT DX_VERSION MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$")
  message(FATAL_ERROR "VERSION must hold one to four numbers separated by dots, not \"${DX_VERSION}\"")
endif()
# A changed VERSION file reconfigures the build.
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/../VERSION)
# Windows keeps four numbers in the fixed part of a version resource.
string(REPLACE "." ";" dx_version_numbers "${DX_VERSION}")
list(LENGTH dx_version_numbers dx_version_count)
while(dx_version_count LESS 4)
  list(APPEND dx_version_numbers 0)
  math(EXPR dx_version_count "${dx_version_count} + 1")
endwhile()
list(JOIN dx_version_numbers "." DX_VERSION_QUAD)
list(JOIN dx_version_numbers "," DX_VERSION_COMMAS)

set(DX_VERSION_RC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/version.rc.in)

# dx_version_resource(<program target> <description>)
# Adds a version resource (ProductVersion = the VERSION file) to a program.
function(dx_version_resource target description)
  if(NOT DX_WINDOWS)
    return()
  endif()
  set(DX_PROGRAM_NAME ${target})
  set(DX_PROGRAM_DESCRIPTION "${description}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${DX_VERSION_RC_TEMPLATE} ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
