# The version record of a program or library: an ELF note that GetFileVersionInfoW of the
# stand-in layer reads back from the file (platform/win32/headless/Version.h).
#
# snap_version_record(<target> DESCRIPTION <text>
#                     [PRODUCT_NAME <text>] [FILE_VERSION a.b.c.d] [PRODUCT_VERSION a.b.c.d]
#                     [TYPE app|dll] [COMPANY <text>] [COPYRIGHT <text>]
#                     [INTERNAL_NAME <text>] [ORIGINAL_FILENAME <text>])
# Versions default to the project's version with a fourth part 0, the product name to
# "Snapcrest", the internal name to the target's name and the original file name to the
# target's file name. Texts must fit on one line.
set(SNAP_VERSION_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/VersionRecord.cpp.in)

function(snap_version_record target)
  cmake_parse_arguments(V "" "DESCRIPTION;PRODUCT_NAME;FILE_VERSION;PRODUCT_VERSION;TYPE;COMPANY;COPYRIGHT;INTERNAL_NAME;ORIGINAL_FILENAME" "" ${ARGN})
  if(NOT V_DESCRIPTION)
    message(FATAL_ERROR "snap_version_record(${target}): DESCRIPTION is required")
  endif()
  if(NOT V_PRODUCT_NAME)
    set(V_PRODUCT_NAME "Snapcrest")
  endif()
  if(NOT V_FILE_VERSION)
    set(V_FILE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  endif()
  if(NOT V_PRODUCT_VERSION)
    set(V_PRODUCT_VERSION "${V_FILE_VERSION}")
  endif()
  if(NOT V_INTERNAL_NAME)
    set(V_INTERNAL_NAME "${target}")
  endif()
  if(NOT V_ORIGINAL_FILENAME)
    set(V_ORIGINAL_FILENAME "$<TARGET_FILE_NAME:${target}>")
  endif()
  if(NOT V_TYPE)
    set(V_TYPE app)
  endif()
  foreach(v IN ITEMS "${V_FILE_VERSION}" "${V_PRODUCT_VERSION}")
    if(NOT v MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
      message(FATAL_ERROR "snap_version_record(${target}): version '${v}' is not a.b.c.d")
    endif()
  endforeach()
  if(V_TYPE STREQUAL "app")
    set(type 1)
  elseif(V_TYPE STREQUAL "dll")
    set(type 2)
  else()
    message(FATAL_ERROR "snap_version_record(${target}): TYPE must be app or dll")
  endif()

  # US English, Unicode: the one translation of our records.
  set(t 040904b0)
  set(record "FileVersion=${V_FILE_VERSION}\nProductVersion=${V_PRODUCT_VERSION}\nFileType=${type}\nTranslation=${t}\n")
  string(APPEND record "String.${t}.FileDescription=${V_DESCRIPTION}\n")
  string(APPEND record "String.${t}.FileVersion=${V_FILE_VERSION}\n")
  string(APPEND record "String.${t}.ProductName=${V_PRODUCT_NAME}\n")
  string(APPEND record "String.${t}.ProductVersion=${V_PRODUCT_VERSION}\n")
  string(APPEND record "String.${t}.InternalName=${V_INTERNAL_NAME}\n")
  string(APPEND record "String.${t}.OriginalFilename=${V_ORIGINAL_FILENAME}\n")
  if(V_COMPANY)
    string(APPEND record "String.${t}.CompanyName=${V_COMPANY}\n")
  endif()
  if(V_COPYRIGHT)
    string(APPEND record "String.${t}.LegalCopyright=${V_COPYRIGHT}\n")
  endif()

  # As a C string literal: backslashes, quotes and line ends escaped.
  string(REPLACE "\\" "\\\\" literal "${record}")
  string(REPLACE "\"" "\\\"" literal "${literal}")
  string(REPLACE "\n" "\\n" literal "${literal}")
  set(SNAP_VERSION_TARGET ${target})
  set(SNAP_VERSION_LITERAL "\"${literal}\"")
  configure_file(${SNAP_VERSION_TEMPLATE} ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_record.cpp.in @ONLY)
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_record.cpp
       INPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_record.cpp.in)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_record.cpp)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()
