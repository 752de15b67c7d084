# Fails when a file of the app includes a file of a layer above its own, or a file of another
# screen area, unless that one include is listed in layer_crossings.cmake.
#   cmake -DAPP_DIR=<source>/app -DCOMPILE_COMMANDS=<build>/compile_commands.json
#         [-DCROSSINGS_FILE=<file>] [-DWORK_DIR=<scratch folder>] [-DJOBS=<n>] -P check_layers.cmake
#
# The includes judged are the ones the compiler read, and the lines as written: each of the
# build's compilations of a file under app/ (from its compile_commands.json) is run again
# through the preprocessor alone, with the build's own flags, and the compiler's tree of the
# files it opened (-H) gives every include edge, whatever the line looked like (a comment
# inside it, a macro naming the file, a .inl or .hxx in between). A file the compiler has read
# once in a compilation is not opened there again, so each other file of app/ (a header, an
# .inl, a source no target compiles) is also preprocessed alone, with the flags of a
# compilation that reached it: its own includes are then the first ones. A file outside app/
# (Qt, QCoro, the standard library, a generated moc file) is not the app's and is not judged.
# The build must have run first: the moc files it generates are among what the sources include.
# The include lines of each file are read as well, in every branch of its conditions, so an
# include the compiler did not read in this build (a Windows branch, say) is still judged by the
# file it names.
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
if(NOT COMPILE_COMMANDS)
  message(FATAL_ERROR "COMPILE_COMMANDS is not set: the layers are judged from the build's compilations")
endif()
if(NOT EXISTS "${COMPILE_COMMANDS}")
  message(FATAL_ERROR "${COMPILE_COMMANDS} is not there: build first, with CMAKE_EXPORT_COMPILE_COMMANDS on")
endif()
cmake_path(ABSOLUTE_PATH APP_DIR NORMALIZE OUTPUT_VARIABLE app)
cmake_path(APPEND app "")
if(NOT CROSSINGS_FILE)
  set(CROSSINGS_FILE "${CMAKE_CURRENT_LIST_DIR}/layer_crossings.cmake")
endif()
if(NOT WORK_DIR)
  cmake_path(GET COMPILE_COMMANDS PARENT_PATH build)
  set(WORK_DIR "${build}/layer_check")
endif()
cmake_path(ABSOLUTE_PATH WORK_DIR NORMALIZE)
# Each run writes in a folder of its own below WORK_DIR, so two runs at once (two people testing
# one build tree) do not write over each other's files; the folder goes when the run ends.
string(RANDOM LENGTH 12 run)
set(WORK_DIR "${WORK_DIR}/run-${run}")
if(NOT JOBS)
  cmake_host_system_information(RESULT JOBS QUERY NUMBER_OF_LOGICAL_CORES)
endif()
if(NOT JOBS GREATER 0)
  set(JOBS 2)
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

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

# The compilations of files under app/, from compile_commands.json as CMake writes it (one key a
# line): comp_<i>_dir, comp_<i>_command (the command without its output and input), comp_<i>_file.
file(STRINGS "${COMPILE_COMMANDS}" lines REGEX "^[ \t]*\"(directory|command|file)\"")
string(ASCII 1 held)
set(compilations 0)
set(dir "")
set(command "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*\"(directory|command|file)\"[ \t]*:[ \t]*\"(.*)\",?[ \t]*$")
    set(key "${CMAKE_MATCH_1}")
    set(value "${CMAKE_MATCH_2}")
    string(REPLACE "\\\\" "${held}" value "${value}")
    string(REPLACE "\\\"" "\"" value "${value}")
    string(REPLACE "${held}" "\\" value "${value}")
    if(key STREQUAL "directory")
      set(dir "${value}")
    elseif(key STREQUAL "command")
      set(command "${value}")
    else()
      cmake_path(ABSOLUTE_PATH value BASE_DIRECTORY "${dir}" NORMALIZE OUTPUT_VARIABLE source)
      cmake_path(IS_PREFIX app "${source}" inside)
      if(inside AND NOT command STREQUAL "")
        # The compiler and flags alone: no object written, no input, no precompiled header (what
        # it holds is read as the build's, not as the file's), no warning stopping the run.
        string(FIND "${command}" " -c " at REVERSE)
        if(at GREATER 0)
          string(SUBSTRING "${command}" 0 ${at} command)
        endif()
        string(REGEX REPLACE " -o [^ ]+" "" command "${command}")
        string(REGEX REPLACE " -include [^ ]*cmake_pch\\.hxx" "" command "${command}")
        string(REGEX REPLACE " -Winvalid-pch| -Werror(=[^ ]*)?" "" command "${command}")
        math(EXPR compilations "${compilations} + 1")
        set(comp_${compilations}_dir "${dir}")
        set(comp_${compilations}_command "${command}")
        set(comp_${compilations}_file "${source}")
      endif()
      set(dir "")
      set(command "")
    endif()
  endif()
endforeach()
if(compilations EQUAL 0)
  file(REMOVE_RECURSE "${WORK_DIR}")
  message(FATAL_ERROR "Layers: nothing was judged:\n  ${COMPILE_COMMANDS} lists no compilation of a file under ${app}")
endif()

# run_preprocessor(<count> <prefix>): runs the jobs <prefix>_<i>_dir/_script/_main (i = 1..count),
# JOBS at a time. Each writes what the compiler said to <WORK_DIR>/<prefix>_<i>.h (its -H lines
# are ". file", ".. file" and so on, one dot a level: a file's includer is the nearest line above
# it one level up, the main file at the top), its exit status to <prefix>_<i>.status, and to
# <prefix>_<i>.edges each include the compiler made that may run from a file of app/ to another,
# as "<includer>\t<included>" (awk reads the tree, in the job itself: the trees are long).
function(run_preprocessor count prefix)
  set(awk_program [=[
BEGIN { level[0] = main }
/^\.+ / {
  n = index($0, " "); depth = n - 1; path = substr($0, n + 1)
  if (substr(path, 1, 1) != "/") path = dir "/" path
  level[depth] = path
  from = level[depth - 1]
  if ((index(from, app) == 1 || from ~ /\/\.\.?\//) && (index(path, app) == 1 || path ~ /\/\.\.?\//)) print from "\t" path
}]=])
  file(WRITE "${WORK_DIR}/tree.awk" "${awk_program}\n")
  set(first 1)
  while(first LESS_EQUAL count)
    math(EXPR last "${first} + ${JOBS} - 1")
    if(last GREATER count)
      set(last ${count})
    endif()
    set(pipeline "")
    foreach(i RANGE ${first} ${last})
      set(out "${WORK_DIR}/${prefix}_${i}")
      set(dir "${${prefix}_${i}_dir}")
      file(WRITE "${out}.sh" "cd '${dir}' || exit 1\n"
        "${${prefix}_${i}_script} -fdirectives-only -E -H -o /dev/null 2> '${out}.h' </dev/null\n"
        "echo $? > '${out}.status'\n"
        "awk -v app='${app}' -v dir='${dir}' -v main='${${prefix}_${i}_main}' -f '${WORK_DIR}/tree.awk' '${out}.h' > '${out}.edges'\n")
      list(APPEND pipeline COMMAND sh "${out}.sh")
    endforeach()
    execute_process(${pipeline} OUTPUT_QUIET ERROR_QUIET)
    math(EXPR first "${last} + 1")
  endwhile()
endfunction()

# read_tree(<prefix_i> <out list>): the includes of one run from a file under app/ to a file
# under app/, as "<from>><to>" relative to app/.
function(read_tree job out)
  file(STRINGS "${WORK_DIR}/${job}.edges" pairs)
  string(LENGTH "${app}" skip)
  set(edges "")
  foreach(pair IN LISTS pairs)
    string(REPLACE "\t" ";" pair "${pair}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    cmake_path(NORMAL_PATH from)
    cmake_path(NORMAL_PATH to)
    string(FIND "${from}" "${app}" from_at)
    string(FIND "${to}" "${app}" to_at)
    if(from_at EQUAL 0 AND to_at EQUAL 0)
      string(SUBSTRING "${from}" ${skip} -1 from)
      string(SUBSTRING "${to}" ${skip} -1 to)
      list(APPEND edges "${from}>${to}")
    endif()
  endforeach()
  set(${out} "${edges}" PARENT_SCOPE)
endfunction()

# First every compilation of the build, as the build runs it.
set(edges "")
set(failures "")
foreach(i RANGE 1 ${compilations})
  set(tu_${i}_dir "${comp_${i}_dir}")
  set(tu_${i}_script "${comp_${i}_command} '${comp_${i}_file}'")
  set(tu_${i}_main "${comp_${i}_file}")
endforeach()
run_preprocessor(${compilations} tu)
set(main_files "")
foreach(i RANGE 1 ${compilations})
  file(RELATIVE_PATH shown "${app}" "${comp_${i}_file}")
  list(APPEND main_files "${shown}")
  file(READ "${WORK_DIR}/tu_${i}.status" status)
  string(STRIP "${status}" status)
  if(NOT status EQUAL 0)
    file(STRINGS "${WORK_DIR}/tu_${i}.h" errors REGEX "error")
    list(JOIN errors "\n    " errors)
    string(APPEND failures "  ${shown}: the preprocessor stopped (was the build run?):\n    ${errors}\n")
    continue()
  endif()
  read_tree(tu_${i} found)
  list(APPEND edges ${found})
  # The first compilation that reached a file lends it its flags for its own reading below.
  foreach(edge IN LISTS found)
    string(REGEX REPLACE "^.*>" "" to "${edge}")
    if(NOT DEFINED flags_of_${to})
      set(flags_of_${to} ${i})
    endif()
  endforeach()
  file(RELATIVE_PATH folder "${app}" "${comp_${i}_file}")
  cmake_path(GET folder PARENT_PATH folder)
  if(NOT DEFINED flags_of_folder_${folder})
    set(flags_of_folder_${folder} ${i})
  endif()
endforeach()

# Then each other file of app/ alone, with the flags of the first compilation that read it (of
# one in its folder, or the first, when none did), without the build's forced includes.
file(GLOB_RECURSE all_files RELATIVE "${app}" "${app}*")
list(SORT all_files)
set(alone 0)
set(sources "")
foreach(shown IN LISTS all_files)
  if(NOT shown MATCHES "\\.(h|hh|hpp|hxx|h\\+\\+|inl|ipp|tpp|tcc|inc|cpp|cc|cxx|c\\+\\+|c)$")
    continue()
  endif()
  list(APPEND sources "${shown}")
  if(shown IN_LIST main_files)
    continue()
  endif()
  cmake_path(GET shown PARENT_PATH folder)
  if(DEFINED flags_of_${shown})
    set(lender ${flags_of_${shown}})
  elseif(DEFINED flags_of_folder_${folder})
    set(lender ${flags_of_folder_${folder}})
  else()
    set(lender 1)
  endif()
  string(REGEX REPLACE " -include [^ ]+" "" command "${comp_${lender}_command}")
  math(EXPR alone "${alone} + 1")
  set(alone_${alone}_dir "${comp_${lender}_dir}")
  set(alone_${alone}_script "${command} -x c++-header '${app}${shown}'")
  set(alone_${alone}_main "${app}${shown}")
  set(alone_${alone}_file "${shown}")
endforeach()
if(alone GREATER 0)
  run_preprocessor(${alone} alone)
endif()
foreach(i RANGE 1 ${alone})
  if(alone EQUAL 0)
    break()
  endif()
  set(shown "${alone_${i}_file}")
  read_tree(alone_${i} found)
  list(APPEND edges ${found})
  file(READ "${WORK_DIR}/alone_${i}.status" status)
  string(STRIP "${status}" status)
  # A file that only preprocesses inside its includer (a macro of the includer names what it
  # includes) was judged there; one that no compilation reads must preprocess alone.
  if(NOT status EQUAL 0 AND NOT DEFINED flags_of_${shown})
    file(STRINGS "${WORK_DIR}/alone_${i}.h" errors REGEX "error")
    list(JOIN errors "\n    " errors)
    string(APPEND failures "  ${shown}: no compilation of the build reads it, and alone it does not preprocess:\n    ${errors}\n")
  endif()
endforeach()

# Then the include lines of every branch, as written. The compiler reads only the branches this
# build takes, so an include under `#ifdef Q_OS_WIN` (or any condition false here) is read by no
# compilation of this build; each file's own lines name it all the same, and the file it names
# is judged: a quoted name beside the including file first, else under app/; an angled name
# under app/. A name that reaches no file is judged by the path it names under app/ when that
# path starts with a folder of app/, as the build that takes the branch would find it there. A
# line whose name is a macro is left to the compiler's reading above.
string(LENGTH "${app}" app_length)
set(written 0)
foreach(shown IN LISTS sources)
  file(READ "${app}${shown}" text)
  # Lines continued with a backslash are one line; comments inside a directive are blanks.
  string(REGEX REPLACE "\\\\\r?\n" "" text "${text}")
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" " " text "${text}")
  string(REGEX MATCHALL "(^|\n)[ \t]*#[ \t]*include[ \t]*[\"<][^\">\n]+[\">]" lines "${text}")
  cmake_path(GET shown PARENT_PATH folder)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "include[ \t]*([\"<])([^\">]+)[\">]")
      continue()
    endif()
    set(quote "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    set(target "")
    if(quote STREQUAL "\"")
      cmake_path(APPEND app "${folder}" "${name}" OUTPUT_VARIABLE beside)
      cmake_path(NORMAL_PATH beside)
      if(EXISTS "${beside}" AND NOT IS_DIRECTORY "${beside}")
        set(target "${beside}")
      endif()
    endif()
    if(target STREQUAL "")
      cmake_path(APPEND app "${name}" OUTPUT_VARIABLE under)
      cmake_path(NORMAL_PATH under)
      if(EXISTS "${under}" AND NOT IS_DIRECTORY "${under}")
        set(target "${under}")
      elseif(name MATCHES "^([^/.][^/]*)/")
        if(IS_DIRECTORY "${app}${CMAKE_MATCH_1}")
          set(target "${under}")
        endif()
      endif()
    endif()
    string(FIND "${target}" "${app}" at)
    if(NOT at EQUAL 0)
      continue()
    endif()
    string(SUBSTRING "${target}" ${app_length} -1 target)
    list(APPEND edges "${shown}>${target}")
    math(EXPR written "${written} + 1")
  endforeach()
endforeach()

list(REMOVE_DUPLICATES edges)
list(SORT edges)

set(violations "")
foreach(shown IN LISTS sources)
  layer_of("${shown}" layer area)
  if(NOT layer STREQUAL "application" AND NOT layer IN_LIST known_layers)
    string(APPEND violations "  ${shown}: app/${layer}/ is not one of the layers (${known_layers})\n")
  endif()
endforeach()
foreach(edge IN LISTS edges)
  string(REPLACE ">" ";" pair "${edge}")
  list(GET pair 0 shown)
  list(GET pair 1 target)
  layer_of("${shown}" layer area)
  if(layer STREQUAL "application" OR NOT layer IN_LIST known_layers)
    continue()
  endif()
  layer_of("${target}" target_layer target_area)
  if(NOT target_layer IN_LIST allowed_${layer})
    string(APPEND violations "  ${shown} includes ${target} (${layer} may include: ${allowed_${layer}})\n")
  elseif(layer STREQUAL "screens" AND target_layer STREQUAL "screens" AND NOT area STREQUAL target_area)
    if(edge IN_LIST crossings)
      list(APPEND used_crossings "${edge}")
    else()
      string(APPEND violations "  ${shown} includes ${target} (an area includes only its own files: a shared piece goes to a kit or core; a crossing that must stay is listed with its reason in ${CROSSINGS_FILE})\n")
    endif()
  endif()
endforeach()

# A listed crossing that no include makes any more is a stale entry.
foreach(crossing IN LISTS crossings)
  if(NOT crossing IN_LIST used_crossings)
    string(REPLACE ">" " -> " crossing "${crossing}")
    string(APPEND violations "  the listed crossing ${crossing} is made by no include: remove it from ${CROSSINGS_FILE}\n")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
if(failures)
  message(FATAL_ERROR "Layers: some files could not be read as the compiler reads them:\n${failures}${violations}")
endif()
list(LENGTH sources files)
list(LENGTH edges includes)
if(includes EQUAL 0)
  message(FATAL_ERROR "Layers: nothing was judged:\n  the compiler read no include from one file of app/ to another in ${compilations} compilations")
endif()
if(violations)
  message(FATAL_ERROR "Includes that run against the layers:\n${violations}")
endif()
list(LENGTH crossings count)
message(STATUS "Layers: ${includes} includes between ${files} files of app/, as the compiler read them in ${compilations} compilations and ${alone} files read alone, and the ${written} include lines of their files in every branch, all run downwards or within their area (${count} listed crossings)")
