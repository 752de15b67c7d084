# Fails when a file of the app library includes a file of a layer above its own.
# Layers, lowest first: platform, core, services, context, widgets, then the two shared screen
# kits (workspace: the register engine other areas configure; student_profile: the student
# profile sheet three areas open), then screens. The application layer (the files at the top
# of app/: entry, frame, splash gate, route table) may include all.
# widgets and context are one level: widgets may read context, context never includes widgets.
# Within screens, an area (app/screens/<area>/) includes no other area's files: what two areas
# share belongs to a kit (widgets, workspace, student_profile) or core. home is the exception,
# as it hosts other areas' screens as its tabs.
#   cmake -DAPP_DIR=<source>/app -P check_layers.cmake
if(NOT APP_DIR)
  message(FATAL_ERROR "APP_DIR is not set")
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

set(violations "")
foreach(layer IN LISTS known_layers)
  file(GLOB_RECURSE sources "${APP_DIR}/${layer}/*.h" "${APP_DIR}/${layer}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" target "${line}")
      if(target MATCHES "\\.moc$")
        continue()
      endif()
      if(target MATCHES "^([a-z_]+)/")
        set(target_layer "${CMAKE_MATCH_1}")
      else()
        set(target_layer "")
      endif()
      # A file of the application layer, included by its bare name.
      if(target_layer STREQUAL "" AND EXISTS "${APP_DIR}/${target}")
        set(target_layer "application")
      endif()
      if(target_layer STREQUAL "")
        continue() # a neighbour in the same folder, or a generated file
      endif()
      list(FIND allowed_${layer} "${target_layer}" found)
      if(found EQUAL -1)
        file(RELATIVE_PATH shown "${APP_DIR}" "${source}")
        string(APPEND violations "  ${shown} includes \"${target}\" (${layer} may include: ${allowed_${layer}})\n")
      endif()
      if(layer STREQUAL "screens" AND target MATCHES "^screens/([a-z_]+)/")
        set(target_area "${CMAKE_MATCH_1}")
        file(RELATIVE_PATH relative "${APP_DIR}/screens" "${source}")
        if(relative MATCHES "^([a-z_]+)/")
          set(source_area "${CMAKE_MATCH_1}")
          if(NOT source_area STREQUAL "home" AND NOT source_area STREQUAL target_area)
            string(APPEND violations "  screens/${relative} includes \"${target}\" (an area includes only its own files; shared pieces go to a kit or core)\n")
          endif()
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Includes that run against the layers:\n${violations}")
endif()
message(STATUS "Layers: every include runs downwards")
