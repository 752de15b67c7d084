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
