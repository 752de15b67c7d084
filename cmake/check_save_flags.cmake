# Fails when code of the app keeps its own record of a request in flight instead of the kit's
# save routine (widgets/save_routine.h): a flag named for the request (`bool m_saving`,
# `m_busy`, `m_sending`, `m_submitting`, `m_deleting`, `m_uploading` ...), a set or list of the
# rows whose action runs kept by hand (`QSet<QString> m_busy`, `QStringList m_deleting`: the
# kit's RowRoutine keeps them), a hand-made lock of
# a sheet or dialog (`setDismissible(` outside the overlay and the routine) or a busy button
# switched by hand (`setBusy(true)`). Every action that sends a request and waits goes through
# the routine, which locks the widgets, shows the busy button, keeps the sheet open, guards
# the form's lifetime, shows the failure and refuses a second run while one is in flight.
#
# A file that must differ is named in the allowed list (ALLOWED) with the reason, one line
# each: "<path under app/> | <reason>". A file listed that no longer matches fails too, so the
# list says what the tree does.
#   cmake -DAPP_DIR=<source>/app -DALLOWED=<source>/cmake/save_flags_allowed.txt -P check_save_flags.cmake
cmake_minimum_required(VERSION 3.16)
if(NOT APP_DIR)
  message(FATAL_ERROR "APP_DIR is not set")
endif()

# The kit itself: the routine, the overlay it locks, and the busy button and form it drives.
set(kit_files "widgets/save_routine.h;widgets/save_routine.cpp;core/overlay.h;core/overlay.cpp;widgets/form_fields.h;widgets/form_fields.cpp;widgets/form_builder.h;widgets/form_builder.cpp")

set(flag_names "aving|usy|ending|ubmitting|osting|ploading|ownloading|eleting|nFlight|unning|orking|ssigning|igningIn|pdating|eviewing|eturning|emoving")
set(pattern_flag "^[ \t]*bool[ \t]+m_[A-Za-z]*(${flag_names})[A-Za-z]*[^A-Za-z0-9_(]")
set(what_flag "a flag of its own")
set(row_containers "QSet|QList|QVector|QStringList|QHash|QMap|std::set|std::unordered_set|std::vector|std::map|std::unordered_map")
set(pattern_rows "^[ \t]*(${row_containers})[^;(]*[ \t>*&]m_[A-Za-z]*(${flag_names})[A-Za-z]*[ \t]*[;={]")
set(what_rows "busy rows kept by hand")
set(pattern_lock "setDismissible[ \t]*\\(")
set(what_lock "a sheet or dialog locked by hand")
set(pattern_button "setBusy[ \t]*\\([ \t]*true[ \t]*\\)")
set(what_button "a busy button switched by hand")

set(allowed "")
if(ALLOWED)
  file(STRINGS "${ALLOWED}" allowed_lines)
  foreach(line IN LISTS allowed_lines)
    if(line MATCHES "^[ \t]*#" OR line MATCHES "^[ \t]*$")
      continue()
    endif()
    if(NOT line MATCHES "^([^|]+)\\|(.+)$")
      message(FATAL_ERROR "${ALLOWED}: a line without its reason: ${line}")
    endif()
    string(STRIP "${CMAKE_MATCH_1}" path)
    string(STRIP "${CMAKE_MATCH_2}" reason)
    if(reason STREQUAL "")
      message(FATAL_ERROR "${ALLOWED}: ${path} has no reason")
    endif()
    list(APPEND allowed "${path}")
  endforeach()
endif()

set(violations "")
set(matched_allowed "")
file(GLOB_RECURSE sources RELATIVE "${APP_DIR}" "${APP_DIR}/*.h" "${APP_DIR}/*.cpp")
foreach(source IN LISTS sources)
  if(source IN_LIST kit_files)
    continue()
  endif()
  foreach(kind flag rows lock button)
    file(STRINGS "${APP_DIR}/${source}" hits REGEX "${pattern_${kind}}")
    if(NOT hits)
      continue()
    endif()
    if(source IN_LIST allowed)
      list(APPEND matched_allowed "${source}")
      continue()
    endif()
    list(APPEND violations "app/${source}: ${what_${kind}}")
  endforeach()
endforeach()

foreach(path IN LISTS allowed)
  if(NOT path IN_LIST matched_allowed)
    list(APPEND violations "${path}: allowed, but keeps no flag of its own any more (remove it from the list)")
  endif()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "A request in flight recorded outside the save routine (use SaveRoutine from widgets/save_routine.h, or name the file with its reason in the allowed list):\n  ${text}")
endif()
message(STATUS "Every request in flight goes through the save routine")
