# Runs cmake/check_layers.cmake over small app trees written here, one per case: each that
# breaks the layers must fail with the include it names, the good ones must pass. Each tree has
# a build of its own: a compile_commands.json that compiles each of its sources with CXX, the
# app/ folder as the include folder, a folder of stand-ins for Qt and QCoro and one for the
# generated moc files.
#   cmake -DCHECKER=<source>/cmake/check_layers.cmake -DCXX=<C++ compiler> -DWORK_DIR=<scratch folder>
#         -P test_check_layers.cmake
include("${CMAKE_CURRENT_LIST_DIR}/case_verdict.cmake")
trial_start(CHECKER WORK_DIR CXX)

# layer_case(<name> <"pass" or a text the failure must show> [CROSSINGS <text>] <path> <text>...):
# writes the files under <WORK_DIR>/<name>/app, a build that compiles its .cpp files, and runs
# the check over them.
function(layer_case name expected)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "CROSSINGS" "")
  set(root "${WORK_DIR}/${name}")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}/app")
  file(WRITE "${root}/crossings.cmake" "${arg_CROSSINGS}\n")
  file(WRITE "${root}/outside/QWidget" "#pragma once\n")
  file(WRITE "${root}/outside/qcoro/qcorotask.h" "#pragma once\n")
  file(WRITE "${root}/build/generated/fees_screen.moc" "// generated\n")
  set(files ${arg_UNPARSED_ARGUMENTS})
  list(LENGTH files n)
  math(EXPR last "${n} - 1")
  set(entries "")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET files ${i} path)
    list(GET files ${j} text)
    file(WRITE "${root}/app/${path}" "${text}\n")
    if(path MATCHES "\\.cpp$")
      list(APPEND entries "{\n  \"directory\": \"${root}/build\",\n  \"command\": \"${CXX} -std=c++20 -I${root}/build/generated -I${root}/app -isystem ${root}/outside -o ${path}.o -c ${root}/app/${path}\",\n  \"file\": \"${root}/app/${path}\"\n}")
    endif()
  endforeach()
  list(JOIN entries ",\n" entries)
  file(WRITE "${root}/build/compile_commands.json" "[\n${entries}\n]\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DAPP_DIR=${root}/app -DCROSSINGS_FILE=${root}/crossings.cmake
                  -DCOMPILE_COMMANDS=${root}/build/compile_commands.json -DJOBS=4 -P "${CHECKER}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  case_verdict("${name}" "${expected}" "${status}" "${out}")
  set(failures "${failures}" PARENT_SCOPE)
  math(EXPR count "${count} + 1")
  set(count ${count} PARENT_SCOPE)
endfunction()

# The pieces most cases share: an area's screen, a kit widget and a core header, and a source
# of the area that compiles them.
set(fees_screen screens/fees/fees_screen.h "#pragma once\n#include \"widgets/card.h\"")
set(card widgets/card.h "#pragma once\n#include \"core/json.h\"")
set(json core/json.h "#pragma once\n#include <vector>")
set(fees_source screens/fees/fees_screen.cpp "#include \"screens/fees/fees_screen.h\"")

# Good: the area's own files (by app/ path, by bare name, by a relative path), kits below it by
# quoted and angled name, and names that are none of the app's (Qt, QCoro, a moc file).
layer_case(good pass ${fees_screen} ${card} ${json}
  screens/fees/fees_screen.cpp [=[
#include "screens/fees/fees_screen.h"
#include "fees_screen.h"
#include "../fees/fees_screen.h"
#include "../../widgets/card.h"
#include <widgets/card.h>
#include <qcoro/qcorotask.h>
#include <QWidget>
#include "fees_screen.moc"]=])

# An area reaches into another by a path relative to itself.
layer_case(relative_into_another_area "screens/academics/marks.cpp includes screens/fees/fees_screen.h (an area includes only its own files"
  ${fees_screen} ${card} ${json}
  screens/academics/marks.cpp "#include \"../fees/fees_screen.h\"")

# An area reaches into another by an angled name.
layer_case(angled_into_another_area "screens/academics/marks.cpp includes screens/fees/fees_screen.h (an area includes only its own files"
  ${fees_screen} ${card} ${json}
  screens/academics/marks.cpp "#include <screens/fees/fees_screen.h>")

# What the compiler reads, however the line is written: a comment inside it, a macro naming the
# file, the line continued, a .inl or .hxx of the area in between.
layer_case(comment_inside_the_include "screens/academics/marks.cpp includes screens/fees/fees_screen.h"
  ${fees_screen} ${card} ${json}
  screens/academics/marks.cpp "#include /**/ \"screens/fees/fees_screen.h\"")
layer_case(macro_names_the_file "screens/academics/marks.cpp includes screens/fees/fees_screen.h"
  ${fees_screen} ${card} ${json}
  screens/academics/marks.cpp "#define H \"screens/fees/fees_screen.h\"\n#include H")
layer_case(line_continued "screens/academics/marks.cpp includes screens/fees/fees_screen.h"
  ${fees_screen} ${card} ${json}
  screens/academics/marks.cpp "#  include \\\n  \"screens/fees/fees_screen.h\"")
layer_case(through_an_inl "screens/academics/van_glue.inl includes screens/fees/fees_screen.h"
  ${fees_screen} ${card} ${json}
  screens/academics/van_glue.inl "#include \"screens/fees/fees_screen.h\""
  screens/academics/van.cpp "#include \"van_glue.inl\"")
layer_case(through_an_hxx "screens/academics/van_glue.hxx includes screens/fees/fees_screen.h"
  ${fees_screen} ${card} ${json}
  screens/academics/van_glue.hxx "#include \"screens/fees/fees_screen.h\""
  screens/academics/van.cpp "#include \"van_glue.hxx\"")
# The includer's macro names the file its .inl includes: judged where the compiler read it.
layer_case(includers_macro_in_an_inl "screens/academics/van_glue.inl includes screens/fees/fees_screen.h"
  ${fees_screen} ${card} ${json}
  screens/academics/van_glue.inl "#include H"
  screens/academics/van.cpp "#define H \"screens/fees/fees_screen.h\"\n#include \"van_glue.inl\"")
# A header no source includes is read alone.
layer_case(header_no_source_includes "screens/academics/marks.h includes screens/fees/fees_screen.h"
  ${fees_screen} ${card} ${json} ${fees_source}
  screens/academics/marks.h "#pragma once\n#include \"screens/fees/fees_screen.h\"")
# A file the compiler has read once is not opened again in that compilation: the second file
# that includes it is judged when read alone.
set(home_crossing [=[allow_crossings(screens/home/tabs.cpp "the tabs are the areas' screens" screens/fees/fees_screen.h)]=])
layer_case(behind_an_earlier_read "screens/home/tab_list.h includes screens/fees/fees_screen.h"
  CROSSINGS "${home_crossing}" ${fees_screen} ${card} ${json}
  screens/home/tab_list.h "#pragma once\n#include \"screens/fees/fees_screen.h\""
  screens/home/tabs.cpp "#include \"screens/fees/fees_screen.h\"\n#include \"tab_list.h\"")

# An include in a branch this build does not take is judged by the file it names all the same:
# a Windows branch, a branch never taken, a name that no file of this tree has (a Windows-only
# header); one that runs downwards passes.
layer_case(in_a_windows_branch "screens/academics/marks.cpp includes screens/fees/fees_screen.h (an area includes only its own files"
  ${fees_screen} ${card} ${json}
  screens/academics/marks.cpp "#ifdef Q_OS_WIN\n#include \"screens/fees/fees_screen.h\"\n#endif")
layer_case(in_a_branch_never_taken "widgets/card.cpp includes screens/fees/fees_screen.h (widgets may include"
  ${fees_screen} ${card} ${json}
  widgets/card.cpp "#if 0\n#  include \"../screens/fees/fees_screen.h\"\n#endif")
layer_case(names_a_file_this_tree_lacks "screens/academics/marks.cpp includes screens/fees/fees_win32.h (an area includes only its own files"
  ${fees_screen} ${card} ${json}
  screens/academics/marks.cpp "#ifdef Q_OS_WIN\n#include <screens/fees/fees_win32.h>\n#endif")
layer_case(a_branch_running_downwards pass ${fees_screen} ${card} ${json} ${fees_source}
  widgets/card.cpp "#include \"widgets/card.h\"\n#ifdef Q_OS_WIN\n#include \"core/json_win32.h\"\n#else\n#include \"core/json.h\"\n#endif")
# A line inside a comment is no include.
layer_case(commented_out pass ${fees_screen} ${card} ${json} ${fees_source}
  widgets/card.cpp "#include \"widgets/card.h\"\n/*\n#include \"screens/fees/fees_screen.h\"\n*/\n// #include \"screens/fees/fees_screen.h\"")

# The kit reaches up into a screen by a relative path.
layer_case(widgets_into_screens "widgets/card.cpp includes screens/fees/fees_screen.h (widgets may include"
  ${fees_screen} ${card} ${json}
  widgets/card.cpp "#include \"../screens/fees/fees_screen.h\"")

# core reaches up by an angled name.
layer_case(core_angled_upwards "core/json.cpp includes widgets/card.h (core may include"
  ${fees_screen} ${card} ${json}
  core/json.cpp "#include <widgets/card.h>")

# A quoted name is found beside the file before under app/: a file of the kit's own folder of
# the same name as a core header is the kit's.
layer_case(beside_the_file_first pass ${card} ${json}
  widgets/core/json.h "#pragma once"
  widgets/card.cpp "#include \"core/json.h\"")

# home is an area like any other: only its listed files may include another area's, and only
# the files listed for them.
layer_case(listed_crossing pass CROSSINGS "${home_crossing}" ${fees_screen} ${card} ${json}
  screens/home/tabs.cpp "#include \"screens/fees/fees_screen.h\"")
layer_case(unlisted_file_of_home "screens/home/timers.cpp includes screens/fees/fees_screen.h"
  CROSSINGS "${home_crossing}" ${fees_screen} ${card} ${json}
  screens/home/tabs.cpp "#include \"screens/fees/fees_screen.h\""
  screens/home/timers.cpp "#include \"screens/fees/fees_screen.h\"")
layer_case(unlisted_target_of_listed_file "screens/home/tabs.cpp includes screens/fees/fee_sheet.h"
  CROSSINGS "${home_crossing}" ${fees_screen} ${card} ${json}
  screens/fees/fee_sheet.h "#pragma once"
  screens/home/tabs.cpp "#include \"screens/fees/fees_screen.h\"\n#include \"screens/fees/fee_sheet.h\"")
layer_case(stale_crossing "the listed crossing screens/home/tabs.cpp -> screens/fees/fees_screen.h is made by no include"
  CROSSINGS "${home_crossing}" ${fees_screen} ${card} ${json}
  screens/home/tabs.cpp "#include \"widgets/card.h\"")
layer_case(crossing_without_reason "needs a reason"
  CROSSINGS [=[allow_crossings(screens/home/tabs.cpp "" screens/fees/fees_screen.h)]=] ${fees_screen} ${card} ${json}
  screens/home/tabs.cpp "#include \"screens/fees/fees_screen.h\"")

# A folder of app/ that is no layer.
layer_case(unknown_folder "helpers/text.h: app/helpers/ is not one of the layers" ${json}
  core/json.cpp "#include \"core/json.h\""
  helpers/text.h "#include \"core/json.h\"")

# What the check cannot read fails it: a build that compiles none of the files, a compilation
# the preprocessor stops in (a generated file not made yet), a file no compilation reads that
# does not preprocess alone.
layer_case(nothing_compiled "nothing was judged" ${fees_screen} ${card} ${json})
layer_case(build_not_run "screens/fees/fees_screen.cpp: the preprocessor stopped"
  ${fees_screen} ${card} ${json}
  screens/fees/fees_screen.cpp "#include \"fees_screen.h\"\n#include \"moc_fees_screen.cpp\"")
layer_case(unread_file_that_does_not_preprocess "screens/fees/fee_parts.h: no compilation of the build reads it, and alone it does not preprocess"
  ${fees_screen} ${card} ${json} ${fees_source}
  screens/fees/fee_parts.h "#include \"fee_parts_generated.h\"")

trial_end("The layer check")
