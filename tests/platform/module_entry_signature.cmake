# The compile check behind the modules' headers (platform/lazy_module.h): a module's source is
# compiled with its header included first, so a definition whose signature differs from the
# header's declaration does not compile. Compiles the QR module's source as the build does, then
# a throw-away copy whose definition takes a long where the header says int; the first must
# compile, the second must fail on the conflicting declaration.
#   cmake -DCXX=<compiler> -DFLAGS=<flag|flag|...> -DSOURCE=<qr_module.cpp> -DHEADER=<qr_module.h>
#         -DWORK=<scratch folder> -P module_entry_signature.cmake
cmake_minimum_required(VERSION 3.25)
foreach(input CXX SOURCE HEADER WORK)
  if(NOT ${input})
    message(FATAL_ERROR "${input} is not set")
  endif()
endforeach()
# The flags come joined by "|" (a list would be split on its way through the test's command).
string(REPLACE "|" ";" FLAGS "${FLAGS}")

function(compile source result output)
  execute_process(COMMAND "${CXX}" ${FLAGS} -std=c++20 -fPIC -DQB_BUILDING_MODULE -include "${HEADER}"
                          -fsyntax-only "${source}"
                  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} "${failed}" PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

compile("${SOURCE}" failed text)
if(failed)
  message(FATAL_ERROR "The module's source does not compile as it stands:\n${text}")
endif()

file(READ "${SOURCE}" original)
string(REPLACE "int &width, int &version" "long &width, int &version" changed "${original}")
if(changed STREQUAL original)
  message(FATAL_ERROR "The definition to change is not in ${SOURCE}: update this check")
endif()
# Each run writes its copy in a folder of its own, so two runs at once do not read each other's
# half-written file; the folder goes once the copy is compiled.
string(RANDOM LENGTH 12 run)
set(WORK "${WORK}/run-${run}")
file(MAKE_DIRECTORY "${WORK}")
# The copy finds the app's headers through FLAGS, as the source does.
set(copy "${WORK}/qr_module_changed.cpp")
file(WRITE "${copy}" "${changed}")
compile("${copy}" failed text)
file(REMOVE_RECURSE "${WORK}")
if(NOT failed)
  message(FATAL_ERROR "A definition that differs from its module header's declaration compiled")
endif()
if(NOT text MATCHES "conflicting (declaration|types)")
  message(FATAL_ERROR "The changed definition failed for another reason than the conflict:\n${text}")
endif()
message(STATUS "Module signatures: 2 compilations judged: the QR module's source compiles as it stands, and its copy whose definition differs from the declaration does not:\n${text}")
