# case_verdict(<name> <"pass" or a text the failure must show> <status> <output>): appends to
# `failures` (in the caller's scope) what is wrong with one run of a check over a case's tree:
# a good case that failed, or a bad one that passed or failed without naming what it must.
function(case_verdict name expected status out)
  if(expected STREQUAL "pass")
    if(NOT status EQUAL 0)
      string(APPEND failures "${name}: should pass, but the check said:\n${out}\n")
    endif()
  elseif(status EQUAL 0)
    string(APPEND failures "${name}: should fail with \"${expected}\", but the check passed\n")
  else()
    string(FIND "${out}" "${expected}" at)
    if(at EQUAL -1)
      string(APPEND failures "${name}: should fail with \"${expected}\", but the check said:\n${out}\n")
    endif()
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# trial_start(<variable>...): the start of a script of trials: each named variable must be set,
# WORK_DIR becomes a folder of this run's own below it (two runs at once, two people testing one
# build tree, do not write over each other's files; trial_end removes it), and no case has been
# run or has failed yet.
macro(trial_start)
  foreach(_needed IN ITEMS ${ARGN})
    if(NOT ${_needed})
      string(REPLACE ";" ", " _names "${ARGN}")
      message(FATAL_ERROR "${_names} must be set")
    endif()
  endforeach()
  string(RANDOM LENGTH 12 _trial_run)
  set(WORK_DIR "${WORK_DIR}/run-${_trial_run}")
  set(failures "")
  set(count 0)
endmacro()

# trial_end(<what the check is called>): removes the run's folder and fails with every failure
# found, or when no case was run; else says how many trees the check decided as it should.
macro(trial_end what)
  file(REMOVE_RECURSE "${WORK_DIR}")
  if(failures)
    message(FATAL_ERROR "${what} went wrong:\n${failures}")
  endif()
  if(count EQUAL 0)
    message(FATAL_ERROR "No case was run")
  endif()
  message(STATUS "${what} decided all ${count} trees as it should")
endmacro()
