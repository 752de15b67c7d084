# Fails when code of the app keeps its own record of a request in flight instead of the kit's
# save routine (widgets/save_routine.h). It refuses, in every C++ file under app/ (headers,
# sources, inline parts, whatever the file's ending):
# - a busy state switched by hand around an await: a widget disabled, then a co_await, then
#   enabled again (`b->setEnabled(false); co_await ...; b->setEnabled(true);`, or setDisabled),
#   and a member flag or counter of any name raised, awaited over and lowered again
#   (`m_x = true; co_await ...; m_x = false;`, ++/--, store(true)/store(false));
# - a busy state a click handler leaves to the task it launches: a widget disabled in a function
#   that `launch(...)`es a task, and enabled again in another function, one that awaits;
# - the same held through a small lambda of the file (`auto lock = [this](bool on) {
#   m_save->setEnabled(!on); }; lock(true); co_await ...; lock(false);`, or one lambda that
#   disables and one that enables), by hiding (`setVisible(false)`, `setHidden(true)`, `hide()`)
#   or by silencing (`blockSignals(true)`) instead of disabling, and a flag of any name, not only
#   `m_...` (`busy_`, `*busy`, `d->busy`, a global);
# - a pointer kept as the request in flight over an await (`m_reply = reply; co_await ...;
#   m_reply = nullptr;`, or `= {}`, `.clear()`, `.reset()`);
# - a member that names a request in flight (`m_saving`, `m_busy`, `m_sending`, `m_importing`,
#   `m_inProgress` ...) as a flag or a counter: bool, an integer, std::atomic, whether mutable,
#   static or declared beside others (`bool m_dirty = false, m_deleting = false;`), or as a
#   `QPointer` or `std::optional` (a pointer to the kit's own routine excepted);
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
set(flag_types "bool|int|unsigned|unsigned int|long|short|char|size_t|std::size_t|qsizetype|int[0-9]+_t|uint[0-9]+_t|std::u?int[0-9]+_t|q?u?int[0-9]*|qint[0-9]+|quint[0-9]+|std::atomic<[^>]*>|std::atomic_[a-z]+|QAtomicInt|QAtomicInteger<[^>]*>|QPointer<[^>]*>|std::optional<[^>]*>")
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
set(what_held_pointer "a request in flight kept by hand around an await")
set(what_launched_lock "a widget disabled by hand while the task it launched runs")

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

# The lock lambda the line being read (`line`) calls, into out ("" for none): one of the one-way
# lambdas named by the list one_way (a lambda that only raises, or only lowers) called without an
# argument, or a switch (`switch_lambdas`) called with true or false. A switch lowers only the lock
# it raised before the await (`disabled_awaited`), and a call of that one raises nothing new.
function(lock_lambda_called one_way lowers out)
  set(called "")
  foreach(lambda_name IN LISTS switch_lambdas ${one_way})
    if(lambda_name IN_LIST ${one_way} AND line MATCHES "(^|[^A-Za-z0-9_])${lambda_name}[ \t]*\\([ \t]*\\)")
      set(called "${lambda_name}")
    elseif(lambda_name IN_LIST switch_lambdas AND line MATCHES "(^|[^A-Za-z0-9_])${lambda_name}[ \t]*\\([ \t]*(true|false)")
      if("${lambda_name}" STREQUAL "${disabled_awaited}")
        set(same TRUE)
      else()
        set(same FALSE)
      endif()
      if(same STREQUAL lowers)
        set(called "${lambda_name}")
      endif()
    endif()
  endforeach()
  set(${out} "${called}" PARENT_SCOPE)
endfunction()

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
      # A pointer to the kit's own routine is how a view reads a routine's busy rows.
      if(kind STREQUAL "flag" AND hit MATCHES "QPointer<[^>]*Routine[ \t]*>")
        continue()
      endif()
      if(hit MATCHES "${pattern_${kind}}")
        judge_place("${source}" "${CMAKE_MATCH_${name_group_${kind}}}" "${what_${kind}}")
      endif()
    endforeach()
  endforeach()

  # A busy state held by hand around an await, within one function (a function of this code
  # ends at a closing brace in the first column), and one a function leaves to the task it
  # launches. What holds it: a widget disabled, hidden or with its signals blocked
  # (`setEnabled(false)`, `setDisabled(true)`, `setVisible(false)`, `setHidden(true)`, `hide()`,
  # `blockSignals(true)`), directly or through a small lambda of the file; a flag or counter of
  # any name (`m_busy`, `busy_`, `*busy`, `d->busy`: `= true`, `= 1`, `++`, `+=`, `.store(true)`);
  # and a pointer kept as the request in flight (`m_reply = reply; co_await ...; m_reply =
  # nullptr;`, `= {}`, `.clear()`, `.reset()`).
  string(FIND "${content}" "co_await" awaits)
  if(awaits EQUAL -1)
    continue()
  endif()
  set(off "set(Enabled[ \t]*\\([ \t]*false|Disabled[ \t]*\\([ \t]*true|Visible[ \t]*\\([ \t]*false|Hidden[ \t]*\\([ \t]*true)|blockSignals[ \t]*\\([ \t]*true|(->|\\.)[ \t]*hide[ \t]*\\([ \t]*\\)")
  set(on "set(Enabled[ \t]*\\([ \t]*(true|!)|Disabled[ \t]*\\([ \t]*false|Visible[ \t]*\\([ \t]*true|Hidden[ \t]*\\([ \t]*false)|blockSignals[ \t]*\\([ \t]*false|(->|\\.)[ \t]*show[ \t]*\\([ \t]*\\)")
  set(switched "(set(Enabled|Disabled|Visible|Hidden)|blockSignals)[ \t]*\\([ \t]*!?[ \t]*[A-Za-z_]")
  # The small locks of the file: `auto lock = [...](bool on) { b->setEnabled(!on); };` switches
  # with its argument; `auto hold = [...] { b->setEnabled(false); };` only locks, and one that
  # enables only unlocks.
  set(switch_lambdas "")
  set(off_lambdas "")
  set(on_lambdas "")
  string(REGEX MATCHALL "auto[ \t&]+[A-Za-z_][A-Za-z0-9_]*[ \t]*=[ \t]*\\([^)(]*\\)[ \t]*(\\([^)(]*\\))?[^{`]*{[^}]*}" lambdas "${content}")
  foreach(lambda IN LISTS lambdas)
    if(NOT lambda MATCHES "^auto[ \t&]+([A-Za-z_][A-Za-z0-9_]*)")
      continue()
    endif()
    set(lambda_name "${CMAKE_MATCH_1}")
    if(lambda MATCHES "${switched}" AND NOT lambda MATCHES "\\([ \t]*(true|false)[ \t]*\\)")
      list(APPEND switch_lambdas "${lambda_name}")
    elseif(lambda MATCHES "${off}")
      list(APPEND off_lambdas "${lambda_name}")
    elseif(lambda MATCHES "${on}")
      list(APPEND on_lambdas "${lambda_name}")
    endif()
  endforeach()
  set(lambda_names ${switch_lambdas} ${off_lambdas} ${on_lambdas})
  set(lambda_calls "")
  if(lambda_names)
    list(JOIN lambda_names "|" lambda_calls)
    set(lambda_calls "|(^|[^A-Za-z0-9_])(${lambda_calls})[ \t]*\\(")
  endif()
  # The lines that matter, each with the line break before it (a match may start only there).
  string(REGEX MATCHALL "\n(}|[^\n]*(co_await|launch[ \t]*\\(|set(Enabled|Disabled|Visible|Hidden)|blockSignals|(hide|show)[ \t]*\\(|[A-Za-z0-9_)][ \t]*=[^=]|\\+\\+|--|\\+=|-=|\\.(store|clear|reset)[ \t]*\\(${lambda_calls}))[^\n]*"
         lines "\n${content}")
  set(identifier "[A-Za-z_][A-Za-z0-9_]*")
  set(declared "(^|[^A-Za-z0-9_])(bool|auto|int|unsigned|long|qsizetype|size_t|const|QPointer<[^>]*>|std::[a-z_]+<[^>]*>)[ \t&*]+")
  set(disabled "")         # the widget disabled by hand, while no await followed
  set(disabled_awaited "") # the same once an await followed
  set(raised "")           # flags raised, no await yet
  set(raised_awaited "")   # flags raised with an await since
  set(kept "")             # pointers set, no await yet
  set(kept_awaited "")     # pointers set with an await since
  set(launches FALSE)      # the function launches a task
  set(function_disabled "") # every widget the function disabled
  set(function_awaits FALSE)
  set(function_enabled "")  # every widget the function enabled
  set(disabled_for_a_task "") # "<function>:<widget>" disabled by a function that launches a task
  set(enabled_in_a_task "")   # "<function>:<widget>" enabled by a function that awaits
  set(function 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^\n}")
      if(launches)
        foreach(widget IN LISTS function_disabled)
          list(APPEND disabled_for_a_task "${function}:${widget}")
        endforeach()
      endif()
      if(function_awaits)
        foreach(widget IN LISTS function_enabled)
          list(APPEND enabled_in_a_task "${function}:${widget}")
        endforeach()
      endif()
      math(EXPR function "${function} + 1")
      set(disabled "")
      set(disabled_awaited "")
      set(raised "")
      set(raised_awaited "")
      set(kept "")
      set(kept_awaited "")
      set(launches FALSE)
      set(function_disabled "")
      set(function_awaits FALSE)
      set(function_enabled "")
      continue()
    endif()
    if(line MATCHES "(^|[^A-Za-z0-9_:.>])launch[ \t]*\\(")
      set(launches TRUE)
    endif()
    # Lowered again after an await: judged.
    set(lowering "")
    if(line MATCHES "(${identifier})[ \t]*(->|\\.)[ \t]*(${on})")
      set(lowering "${CMAKE_MATCH_1}")
      list(APPEND function_enabled "${CMAKE_MATCH_1}")
    elseif(line MATCHES "${on}")
      set(lowering "setEnabled")
    endif()
    lock_lambda_called(on_lambdas TRUE called)
    if(NOT called STREQUAL "")
      set(lowering "${called}")
    endif()
    if(NOT disabled_awaited STREQUAL "" AND NOT lowering STREQUAL "")
      judge_place("${source}" "${disabled_awaited}" "${what_hand_lock}")
      set(disabled_awaited "")
      set(lowering "")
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
    foreach(pointer IN LISTS kept_awaited)
      # (A member's declaration with its first value, `Routine *m_x = nullptr;`, lowers nothing.)
      if(line MATCHES "[A-Za-z0-9_>][ \t*&]+${pointer}[ \t]*[={]")
        continue()
      endif()
      if(line MATCHES "(^|[^A-Za-z0-9_])${pointer}[ \t]*(=[ \t]*(nullptr|{[ \t]*}|NULL)|\\.(clear|reset)[ \t]*\\([ \t]*\\))")
        judge_place("${source}" "${pointer}" "${what_held_pointer}")
        list(REMOVE_ITEM kept_awaited "${pointer}")
      endif()
    endforeach()
    # Raised.
    if(line MATCHES "(${identifier})[ \t]*(->|\\.)[ \t]*(${off})")
      set(disabled "${CMAKE_MATCH_1}")
      list(APPEND function_disabled "${CMAKE_MATCH_1}")
    elseif(line MATCHES "${off}")
      set(disabled "setEnabled")
    endif()
    lock_lambda_called(off_lambdas FALSE called)
    if(NOT called STREQUAL "")
      set(disabled "${called}")
    endif()
    # A flag of any name, not one declared on the line (a local's first value holds nothing).
    # (One test an if: a failed MATCHES clears what a matched one found.)
    if(NOT line MATCHES "${declared}${identifier}[ \t]*[={]" AND NOT line MATCHES "[A-Za-z0-9_>][ \t*&]+(m_${identifier}|${identifier}_)[ \t]*[={]")
      if(line MATCHES "(${identifier})[ \t]*(=[ \t]*(true|1)([^A-Za-z0-9_]|$)|\\+\\+|\\+=|\\.store[ \t]*\\([ \t]*true)")
        list(APPEND raised "${CMAKE_MATCH_1}")
      elseif(line MATCHES "\\+\\+[ \t]*\\**(${identifier})")
        list(APPEND raised "${CMAKE_MATCH_1}")
      elseif(line MATCHES "(^|[^A-Za-z0-9_>.])(m_${identifier}|${identifier}_)[ \t]*=[ \t]*([^=\n`][^\n`]*)")
        # A member set to what stands for the request (a reply, a task, the dialog it runs in).
        set(pointer "${CMAKE_MATCH_2}")
        set(value "${CMAKE_MATCH_3}")
        if(NOT value MATCHES "^(nullptr|NULL|false|true|0|{[ \t]*})[ \t]*$" AND NOT value MATCHES "co_await")
          list(APPEND kept "${pointer}")
        endif()
      endif()
    endif()
    # An await: what was raised before it is held across it.
    if(line MATCHES "co_await")
      set(function_awaits TRUE)
      if(NOT disabled STREQUAL "")
        set(disabled_awaited "${disabled}")
        set(disabled "")
      endif()
      list(APPEND raised_awaited ${raised})
      set(raised "")
      list(APPEND kept_awaited ${kept})
      set(kept "")
    endif()
  endforeach()
  # A click handler that disables a widget and launches the task that awaits and enables it,
  # in another function.
  list(REMOVE_DUPLICATES disabled_for_a_task)
  foreach(entry IN LISTS disabled_for_a_task)
    string(REGEX REPLACE "^([0-9]+):(.*)$" "\\1;\\2" entry "${entry}")
    list(GET entry 0 disabling)
    list(GET entry 1 widget)
    foreach(other IN LISTS enabled_in_a_task)
      string(REGEX REPLACE "^([0-9]+):(.*)$" "\\1;\\2" other "${other}")
      list(GET other 0 enabling)
      list(GET other 1 enabled)
      if(enabled STREQUAL widget AND NOT enabling EQUAL disabling)
        judge_place("${source}" "${widget}" "${what_launched_lock}")
      endif()
    endforeach()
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
