# Fails when code of the app keeps its own record of a request in flight instead of the kit's
# save routine (widgets/save_routine.h). It refuses, in every C++ file under app/ (headers,
# sources, inline parts, whatever the file's ending):
# - a busy state switched by hand around an await: a widget disabled, then a co_await, then
#   enabled again (`b->setEnabled(false); co_await ...; b->setEnabled(true);`, or setDisabled),
#   and a member flag or counter of any name raised, awaited over and lowered again
#   (`m_x = true; co_await ...; m_x = false;`, ++/--, store(true)/store(false));
# - a member that names a request in flight (`m_saving`, `m_busy`, `m_sending`, `m_importing`,
#   `m_inProgress` ...) as a flag or a counter: bool, an integer, std::atomic, whether mutable,
#   static or declared beside others (`bool m_dirty = false, m_deleting = false;`);
# - a set or list of the rows whose action runs kept by hand (`QSet<QString> m_busy`,
#   `QStringList m_deleting`: the kit's RowRoutine keeps them);
# - a hand-made lock of a sheet or dialog (`setDismissible(` outside the overlay and the
#   routine) or a busy button switched by hand (`setBusy(true)`).
# Every action that sends a request and waits goes through the routine, which locks the widgets,
# shows the busy button, keeps the sheet open, guards the form's lifetime, shows the failure,
# gives the keyboard back and refuses a second run while one is in flight.
#
# What must differ is named in the allowed list (ALLOWED), one place a line with its reason:
# "<path under app/> | <name> | <reason>", the name being the member (`m_running`), the widget
# switched by hand (`m_refresh`) or the call (`setDismissible`, `setBusy`). The list allows that
# name in that file, nothing else of the file. A listed place the file no longer has fails too,
# so the list says what the tree does. The check prints how many files and lines it judged and
# how many places it found, and fails when it judged no file at all (a wrong folder).
#   cmake -DAPP_DIR=<source>/app -DALLOWED=<source>/cmake/save_flags_allowed.txt -P check_save_flags.cmake
cmake_minimum_required(VERSION 3.16)
if(NOT APP_DIR)
  message(FATAL_ERROR "APP_DIR is not set")
endif()

# The kit itself: the routine, the overlay it locks, and the busy button and form it drives.
set(kit_files "widgets/save_routine.h;widgets/save_routine.cpp;core/overlay.h;core/overlay.cpp;widgets/form_fields.h;widgets/form_fields.cpp;widgets/form_builder.h;widgets/form_builder.cpp")

# The endings of C++ files: headers, sources and the parts they include.
set(cxx_endings "h;hh;hpp;hxx;h++;inl;ipp;tpp;txx;inc;cpp;cc;cxx;c++;c;ixx;cppm")

set(flag_names "aving|usy|ending|ubmitting|osting|ploading|ownloading|eleting|nFlight|nProgress|unning|orking|ssigning|igningIn|pdating|eviewing|eturning|emoving|mporting|xporting|hanging|nswering|etecting|haring|rinting|reating|ublishing|pproving|ejecting|ssuing")
set(qualifiers "((mutable|static|inline|volatile|thread_local)[ \t]+)*")
set(flag_types "bool|int|unsigned|unsigned int|long|short|char|size_t|std::size_t|qsizetype|int[0-9]+_t|uint[0-9]+_t|std::u?int[0-9]+_t|q?u?int[0-9]*|qint[0-9]+|quint[0-9]+|std::atomic<[^>]*>|std::atomic_[a-z]+|QAtomicInt|QAtomicInteger<[^>]*>")
# A declarator list: the flag first, or after others (`bool m_dirty = false, m_deleting = false;`).
# The text read has "`" for ";" and "(" for "[" (see below).
set(pattern_flag "^[ \t]*${qualifiers}(${flag_types})[ \t]+([^`(\n]*,[ \t]*)?(m_[A-Za-z0-9_]*(${flag_names})[A-Za-z0-9_]*)[ \t]*([`={,(\n]|$)")
set(name_group_flag 5)
set(what_flag "a flag of its own")
set(row_containers "QSet|QList|QVector|QStringList|QHash|QMap|std::set|std::unordered_set|std::vector|std::map|std::unordered_map")
set(pattern_rows "^[ \t]*${qualifiers}(${row_containers})[^`(\n]*[ \t>*&](m_[A-Za-z0-9_]*(${flag_names})[A-Za-z0-9_]*)[ \t]*[`={]")
set(name_group_rows 4)
set(what_rows "busy rows kept by hand")
set(pattern_lock "(setDismissible)[ \t]*\\(")
set(name_group_lock 1)
set(what_lock "a sheet or dialog locked by hand")
set(pattern_button "(setBusy)[ \t]*\\([ \t]*true[ \t]*\\)")
set(name_group_button 1)
set(what_button "a busy button switched by hand")
set(what_hand_lock "a widget disabled by hand around an await")
set(what_held_flag "a flag held by hand around an await")

# ---- the allowed list ----------------------------------------------------------------------------
set(allowed "") # "<path>|<name>" each
if(ALLOWED)
  file(STRINGS "${ALLOWED}" allowed_lines)
  foreach(line IN LISTS allowed_lines)
    if(line MATCHES "^[ \t]*#" OR line MATCHES "^[ \t]*$")
      continue()
    endif()
    if(NOT line MATCHES "^([^|]+)\\|([^|]+)\\|(.*)$")
      message(FATAL_ERROR "${ALLOWED}: a line without its name and reason (\"<path> | <name> | <reason>\"): ${line}")
    endif()
    string(STRIP "${CMAKE_MATCH_1}" path)
    string(STRIP "${CMAKE_MATCH_2}" name)
    string(STRIP "${CMAKE_MATCH_3}" reason)
    if(reason STREQUAL "")
      message(FATAL_ERROR "${ALLOWED}: ${path} | ${name} has no reason")
    endif()
    list(APPEND allowed "${path}|${name}")
  endforeach()
endif()

set(violations "")
set(matched_allowed "")
set(judged_files 0)
set(judged_lines 0)
set(found_places "") # "<path>|<name>" of each place found that keeps a record of its own

# One place found: allowed when the list names it, else a violation.
macro(judge_place source name what)
  list(APPEND found_places "${source}|${name}")
  if("${source}|${name}" IN_LIST allowed)
    list(APPEND matched_allowed "${source}|${name}")
  else()
    list(APPEND violations "app/${source}: ${what} (${name})")
  endif()
endmacro()

# ---- the files ---------------------------------------------------------------------------------------
set(globs "")
foreach(ending IN LISTS cxx_endings)
  list(APPEND globs "${APP_DIR}/*.${ending}")
endforeach()
file(GLOB_RECURSE sources RELATIVE "${APP_DIR}" ${globs})
list(REMOVE_DUPLICATES sources)

foreach(source IN LISTS sources)
  if(source IN_LIST kit_files)
    continue()
  endif()
  math(EXPR judged_files "${judged_files} + 1")
  file(READ "${APP_DIR}/${source}" content)
  # Semicolons and brackets would cut or join CMake's lists: "`" and "(" stand for them.
  string(REPLACE ";" "`" content "${content}")
  string(REPLACE "[" "(" content "${content}")
  string(REPLACE "]" ")" content "${content}")
  string(REGEX MATCHALL "\n" breaks "${content}")
  list(LENGTH breaks count)
  math(EXPR judged_lines "${judged_lines} + ${count}")
  # One statement a line, whatever the layout: a break after each ";", each "{" and each access
  # label, so `class D { bool m_busy; };` and `b->setEnabled(false); co_await x; b->setEnabled(true);`
  # are judged as if written one statement a line. The break is followed by a space, so no
  # inserted line starts with the brace that ends a function.
  string(REPLACE "`" "`\n " content "${content}")
  string(REPLACE "{" "{\n " content "${content}")
  string(REGEX REPLACE "(public|protected|private|signals|slots|Q_SIGNALS|Q_SLOTS)[ \t]*:([^:])" "\\1:\n \\2" content "${content}")

  # Declarations and calls, line by line.
  foreach(kind flag rows lock button)
    # A pattern anchored at a line's start matches after a line break (CMake's ^ is the text's start).
    set(anchored "${pattern_${kind}}")
    string(SUBSTRING "${anchored}" 0 1 first)
    if(first STREQUAL "^")
      string(SUBSTRING "${anchored}" 1 -1 anchored)
      set(anchored "(^|\n)${anchored}")
    endif()
    string(REGEX MATCHALL "${anchored}" hits "${content}")
    foreach(hit IN LISTS hits)
      string(REGEX REPLACE "^\n" "" hit "${hit}")
      if(hit MATCHES "${pattern_${kind}}")
        judge_place("${source}" "${CMAKE_MATCH_${name_group_${kind}}}" "${what_${kind}}")
      endif()
    endforeach()
  endforeach()

  # A busy state held by hand around an await, within one function (a function of this code
  # ends at a closing brace in the first column).
  string(FIND "${content}" "co_await" awaits)
  if(awaits EQUAL -1)
    continue()
  endif()
  # The lines that matter, each with the line break before it (a match may start only there).
  string(REGEX MATCHALL "\n(}|[^\n]*(co_await|set(Enabled|Disabled)|=[ \t]*(true|false|0|1)|\\+\\+|--|\\+=|-=|\\.store[ \t]*\\())[^\n]*"
         lines "\n${content}")
  set(disabled "")        # the widget disabled by hand, while no await followed
  set(disabled_awaited "") # the same once an await followed
  set(raised "")          # flags raised, no await yet
  set(raised_awaited "")  # flags raised with an await since
  foreach(line IN LISTS lines)
    if(line MATCHES "^\n}")
      set(disabled "")
      set(disabled_awaited "")
      set(raised "")
      set(raised_awaited "")
      continue()
    endif()
    # Lowered again after an await: judged.
    if(NOT disabled_awaited STREQUAL "" AND line MATCHES "set(Enabled[ \t]*\\([ \t]*(true|!)|Disabled[ \t]*\\([ \t]*false)")
      judge_place("${source}" "${disabled_awaited}" "${what_hand_lock}")
      set(disabled_awaited "")
    endif()
    foreach(flag IN LISTS raised_awaited)
      set(lowered FALSE)
      if(line MATCHES "(^|[^A-Za-z0-9_])${flag}[ \t]*(=[ \t]*(false|0)([^A-Za-z0-9_]|$)|--|-=|\\.store[ \t]*\\([ \t]*false)")
        set(lowered TRUE)
      elseif(line MATCHES "--[ \t]*${flag}([^A-Za-z0-9_]|$)")
        set(lowered TRUE)
      endif()
      if(lowered)
        judge_place("${source}" "${flag}" "${what_held_flag}")
        list(REMOVE_ITEM raised_awaited "${flag}")
      endif()
    endforeach()
    # Raised.
    if(line MATCHES "([A-Za-z_][A-Za-z0-9_]*)[ \t]*(->|\\.)[ \t]*set(Enabled[ \t]*\\([ \t]*false|Disabled[ \t]*\\([ \t]*true)")
      set(disabled "${CMAKE_MATCH_1}")
    elseif(line MATCHES "set(Enabled[ \t]*\\([ \t]*false|Disabled[ \t]*\\([ \t]*true)")
      set(disabled "setEnabled")
    endif()
    # (One test an if: a failed MATCHES clears what a matched one found.)
    if(line MATCHES "(m_[A-Za-z0-9_]+)[ \t]*(=[ \t]*(true|1)([^A-Za-z0-9_]|$)|\\+\\+|\\+=|\\.store[ \t]*\\([ \t]*true)")
      list(APPEND raised "${CMAKE_MATCH_1}")
    elseif(line MATCHES "\\+\\+[ \t]*(m_[A-Za-z0-9_]+)")
      list(APPEND raised "${CMAKE_MATCH_1}")
    endif()
    # An await: what was raised before it is held across it.
    if(line MATCHES "co_await")
      if(NOT disabled STREQUAL "")
        set(disabled_awaited "${disabled}")
        set(disabled "")
      endif()
      list(APPEND raised_awaited ${raised})
      set(raised "")
    endif()
  endforeach()
endforeach()

foreach(entry IN LISTS allowed)
  if(NOT entry IN_LIST matched_allowed)
    string(REPLACE "|" " | " shown "${entry}")
    list(APPEND violations "${shown}: allowed, but the file keeps no such place any more (remove it from the list)")
  endif()
endforeach()

list(LENGTH allowed allowed_count)
list(REMOVE_DUPLICATES found_places)
list(LENGTH found_places judged_places)
message(STATUS "Judged ${judged_files} files (${judged_lines} lines) of ${APP_DIR}: ${judged_places} places keep a record of their own; the allowed list names ${allowed_count} places")
if(judged_files EQUAL 0)
  message(FATAL_ERROR "No C++ file under ${APP_DIR}: the check judged nothing")
endif()
if(violations)
  list(REMOVE_DUPLICATES violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "A request in flight recorded outside the save routine (use SaveRoutine from widgets/save_routine.h, or name the place with its reason in the allowed list):\n  ${text}")
endif()
message(STATUS "Every request in flight goes through the save routine")
