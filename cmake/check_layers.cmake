# Fails when a file of the app library includes a file of a layer above its own.
# Layers, lowest first: platform, core, services, context, widgets, screens; the application
# layer (the files at the top of app/: entry, frame, splash gate, route table) may include all.
# widgets and context are one level: widgets may read context, context never includes widgets.
# Within screens, an area (app/screens/<area>/) includes no other area's files: what two areas
# share belongs to widgets (or core). home is the exception, as it hosts other areas' screens as
# its tabs; the files directly in app/screens/ (the stand-in for a screen not built yet) serve all.
#   cmake -DAPP_DIR=<source>/app -P check_layers.cmake
if(NOT APP_DIR)
  message(FATAL_ERROR "APP_DIR is not set")
endif()

set(allowed_platform "platform")
set(allowed_core "platform;core")
set(allowed_services "platform;core;services")
set(allowed_context "platform;core;services;context")
set(allowed_widgets "platform;core;services;context;widgets")
set(allowed_screens "platform;core;services;context;widgets;screens")
set(known_layers "platform;core;services;context;widgets;screens")
# Screens one area opens from another, still to be given a home of their own: the student
# profile the user list opens, the module screen the library builds on and the feature form
# rules the online tests share. Nothing may be added here.
set(known_crossings
  "administration>screens/students/student_profile_sheet.h"
  "library>screens/workspace/module_feature_screen.h"
  "academics>screens/workspace/feature_form_rules.h")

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
            list(FIND known_crossings "${source_area}>${target}" known)
            if(known EQUAL -1)
              string(APPEND violations "  screens/${relative} includes \"${target}\" (an area includes only its own files; shared pieces go to widgets or core)\n")
            endif()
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
