# Fails when a file of the app includes a file of a layer above its own, or a file of another
# screen area, unless that one include is listed in layer_crossings.cmake.
#   cmake -DAPP_DIR=<source>/app [-DCROSSINGS_FILE=<file>] -P check_layers.cmake
#
# Every #include line is read, quoted or angled, and resolved to the file it names as the
# compiler finds it: a quoted name beside the including file first, then under app/ (the app's
# include folder); an angled name under app/. A name found in neither place is not the app's
# (Qt, QCoro, a generated moc file) and is not checked.
#
# Layers, lowest first: platform, core, services, context, widgets, then the two shared screen
# kits (workspace: the register engine other areas configure; student_profile: the student
# profile sheet three areas open), then screens. The application layer (the files at the top
# of app/: entry, frame, splash gate, route table) may include all. widgets and context are
# one level: widgets may read context, context never includes widgets. A folder of app/ that
# is none of these fails the check. Within screens, an area (app/screens/<area>/) includes no
# other area's files: what two areas share belongs to a kit (widgets, workspace,
# student_profile) or core.
cmake_minimum_required(VERSION 3.20)
if(NOT APP_DIR)
  message(FATAL_ERROR "APP_DIR is not set")
endif()
cmake_path(SET app NORMALIZE "${APP_DIR}/")
if(NOT CROSSINGS_FILE)
  set(CROSSINGS_FILE "${CMAKE_CURRENT_LIST_DIR}/layer_crossings.cmake")
endif()

set(allowed_platform "platform")
set(allowed_core "platform;core")
set(allowed_services "platform;core;services")
set(allowed_context "platform;core;services;context")
set(allowed_widgets "platform;core;services;context;widgets")
set(allowed_workspace "platform;core;services;context;widgets;workspace")
set(allowed_student_profile "platform;core;services;context;widgets;student_profile")
set(allowed_screens "platform;core;services;context;widgets;workspace;student_profile;screens")
set(known_layers "platform;core;services;context;widgets;workspace;student_profile;screens")

# The crossings: allow_crossings(<including file> <reason> <included file>...), paths under app/.
set(crossings "")
macro(allow_crossings from reason)
  if("${reason}" STREQUAL "" OR "${ARGN}" STREQUAL "")
    message(FATAL_ERROR "allow_crossings(${from} ...) needs a reason and the files it includes")
  endif()
  foreach(to ${ARGN})
    list(APPEND crossings "${from}>${to}")
  endforeach()
endmacro()
include("${CROSSINGS_FILE}")
set(used_crossings "")

# The layer of a path under app/ (relative), and its screen area when it has one.
function(layer_of relative out_layer out_area)
  set(area "")
  if(NOT relative MATCHES "/")
    set(layer "application")
  elseif(relative MATCHES "^([^/]+)/")
    set(layer "${CMAKE_MATCH_1}")
    if(layer STREQUAL "screens" AND relative MATCHES "^screens/([^/]+)/")
      set(area "${CMAKE_MATCH_1}")
    endif()
  endif()
  set(${out_layer} "${layer}" PARENT_SCOPE)
  set(${out_area} "${area}" PARENT_SCOPE)
endfunction()

# The file under app/ that an include names (relative to app/), or "" when it is none of the app's.
function(resolve source_dir delimiter name out)
  set(candidates "")
  if(delimiter STREQUAL "\"")
    list(APPEND candidates "${source_dir}/${name}")
  endif()
  list(APPEND candidates "${app}${name}")
  set(found "")
  foreach(candidate IN LISTS candidates)
    cmake_path(SET candidate NORMALIZE "${candidate}")
    if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
      set(found "${candidate}")
      break()
    endif()
  endforeach()
  set(relative "")
  if(found)
    cmake_path(IS_PREFIX app "${found}" inside)
    if(inside)
      file(RELATIVE_PATH relative "${app}" "${found}")
    endif()
  endif()
  set(${out} "${relative}" PARENT_SCOPE)
endfunction()

set(violations "")
file(GLOB_RECURSE sources RELATIVE "${app}" "${app}*.h" "${app}*.hpp" "${app}*.cpp")
list(SORT sources)
foreach(shown IN LISTS sources)
  layer_of("${shown}" layer area)
  if(layer STREQUAL "application")
    continue()
  endif()
  if(NOT layer IN_LIST known_layers)
    string(APPEND violations "  ${shown}: app/${layer}/ is not one of the layers (${known_layers})\n")
    continue()
  endif()
  cmake_path(GET shown PARENT_PATH folder)
  file(STRINGS "${app}${shown}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"]")
      continue()
    endif()
    set(delimiter "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    resolve("${app}${folder}" "${delimiter}" "${name}" target)
    if(target STREQUAL "")
      continue()
    endif()
    if(delimiter STREQUAL "<")
      set(written "<${name}>")
    else()
      set(written "\"${name}\"")
    endif()
    layer_of("${target}" target_layer target_area)
    if(NOT target_layer IN_LIST allowed_${layer})
      string(APPEND violations "  ${shown} includes ${written}, which is ${target} (${layer} may include: ${allowed_${layer}})\n")
    elseif(layer STREQUAL "screens" AND target_layer STREQUAL "screens" AND NOT area STREQUAL target_area)
      if("${shown}>${target}" IN_LIST crossings)
        list(APPEND used_crossings "${shown}>${target}")
      else()
        string(APPEND violations "  ${shown} includes ${written}, which is ${target} (an area includes only its own files: a shared piece goes to a kit or core; a crossing that must stay is listed with its reason in ${CROSSINGS_FILE})\n")
      endif()
    endif()
  endforeach()
endforeach()

# A listed crossing that no include makes any more is a stale entry.
foreach(crossing IN LISTS crossings)
  if(NOT crossing IN_LIST used_crossings)
    string(REPLACE ">" " -> " crossing "${crossing}")
    string(APPEND violations "  the listed crossing ${crossing} is made by no include: remove it from ${CROSSINGS_FILE}\n")
  endif()
endforeach()

if(violations)
  message(FATAL_ERROR "Includes that run against the layers:\n${violations}")
endif()
list(LENGTH crossings count)
message(STATUS "Layers: every include runs downwards or within its area (${count} listed crossings)")
