#!/bin/sh
# Writes the program's stubs of the library functions its vtables name (Linux, x86-64):
#   vtable_stubs.sh <readelf> <objdump> <nm> <file of the objects, ;-separated> <stubs.S> <linker options>
#
# A vtable of a class derived from a Qt class names every Qt function the class does not
# override. In a position-independent program each of those slots is a relocation against a Qt
# symbol, which the dynamic loader resolves at every start: the app's four hundred and more
# widget and object classes hold some 22,000 of them. Linked with --wrap=<function>, the slots
# name the program's own stub __wrap_<function> instead, a jump to the function through the
# program's PLT: each slot is then a relative relocation, packed with the others, and each
# function is looked up once, at its first call. Only functions that vtables name are wrapped: a
# pointer to a virtual member holds its vtable offset, never the function's address, so no
# comparison of addresses meets a stub; a signal's address is compared (a connection finds its
# signal by it), and no signal is virtual. A call through a stub reaches the same function.
#
# The functions are read from the app's objects: the symbols of the relocations inside their
# vtables (the ranges of their _ZTV* symbols), less those that an object of the app defines.
set -eu
export LC_ALL=C

# One object: the symbols its vtables name, written to <output>.
#   vtable_stubs.sh --object <readelf> <objdump> <object> <output>
if [ "$1" = "--object" ]; then
  readelf=$2 objdump=$3 object=$4 output=$5
  # Section, first and last offset of each vtable.
  vtables=$("$readelf" -W -S -s "$object" | grep -E '^ *\[ *[0-9]+\] \.data\.rel\.ro| OBJECT .* _ZTV' | awk '
    function hex(s,    i, n) {
      n = 0; s = tolower(s); sub(/^0x/, "", s)
      for (i = 1; i <= length(s); i++) n = n * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
      return n
    }
    /^ *\[/ { line = $0; sub(/^ *\[ */, "", line); number = line + 0; sub(/^[0-9]+\] */, "", line)
              split(line, field, " "); section[number] = field[1]; next }
    # Num: Value Size Type Bind Vis Ndx Name
    $4 == "OBJECT" && ($7 + 0) in section {
      size = ($3 ~ /^0x/) ? hex($3) : $3 + 0
      if (size > 0) print section[$7 + 0], hex($2), hex($2) + size - 1
    }')
  : > "$output"
  [ -n "$vtables" ] || exit 0
  sections=$(printf '%s\n' "$vtables" | awk '{ print "-j " $1 }' | sort -u | tr '\n' ' ')
  # shellcheck disable=SC2086 # "-j" and a section name, word by word
  "$objdump" -r $sections "$object" | awk -v vtables="$vtables" '
    function hex(s,    i, n) {
      n = 0; s = tolower(s)
      for (i = 1; i <= length(s); i++) n = n * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
      return n
    }
    BEGIN {
      count = split(vtables, line, "\n")
      for (i = 1; i <= count; i++) { split(line[i], v, " "); in_section[i] = v[1]; first[i] = v[2]; last[i] = v[3] }
    }
    /^RELOCATION RECORDS FOR \[/ { current = $4; sub(/^\[/, "", current); sub(/\]:$/, "", current); next }
    $2 == "R_X86_64_64" {
      offset = hex($1); symbol = $3; sub(/[-+]0x[0-9a-f]+$/, "", symbol)
      if (symbol ~ /^\./ || symbol ~ /^_ZT[ISV]/)
        next # a section of the object, a type description or another vtable
      for (i = 1; i <= count; i++)
        if (in_section[i] == current && offset >= first[i] && offset <= last[i]) { print symbol; break }
    }' > "$output"
  exit 0
fi

readelf=$1 objdump=$2 nm=$3 list=$4 stubs=$5 options=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The objects alone (the list also names a precompiled header where there is one).
tr ';' '\n' < "$list" | grep -E '\.(o|obj)$' > "$work/objects"
jobs=$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 4)

# What the app's objects define, and what their vtables name, object by object in parallel.
xargs -d '\n' "$nm" -g --defined-only --format=just-symbols < "$work/objects" | sort -u > "$work/defined"
mkdir "$work/named"
awk '{ print NR; print }' "$work/objects" | xargs -d '\n' -P "$jobs" -n 2 sh -c \
  'exec sh "$0" --object "$1" "$2" "$5" "$3/$4"' "$0" "$readelf" "$objdump" "$work/named"
cat "$work/named"/* | sort -u | comm -23 - "$work/defined" > "$work/wrapped"

{
  echo "/* Written by cmake/vtable_stubs.sh: a jump to each library function the program's vtables name. */"
  echo "	.text"
  while read -r symbol; do
    printf '\t.p2align 4\n\t.globl __wrap_%s\n\t.hidden __wrap_%s\n\t.type __wrap_%s, @function\n' "$symbol" "$symbol" "$symbol"
    printf '__wrap_%s:\n\t.cfi_startproc\n\tjmp __real_%s@PLT\n\t.cfi_endproc\n\t.size __wrap_%s, .-__wrap_%s\n' \
      "$symbol" "$symbol" "$symbol" "$symbol"
  done < "$work/wrapped"
  echo '	.section .note.GNU-stack,"",@progbits'
} > "$work/stubs.S"
sed 's/^/--wrap=/' "$work/wrapped" > "$work/options"

# Written only when they change, so nothing is assembled or linked again for nothing.
cmp -s "$work/stubs.S" "$stubs" 2>/dev/null || cp "$work/stubs.S" "$stubs"
cmp -s "$work/options" "$options" 2>/dev/null || cp "$work/options" "$options"
