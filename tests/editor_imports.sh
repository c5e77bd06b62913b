#!/usr/bin/env bash
# The editor's passes allocate nothing and touch no file but the saved plate: shown on the compiled
# editor itself. Every function an editor object file calls from outside must be one of the kit's
# operations (platform/kit.h), one of the editor's own steps (editor/*.h), or on the short list below.
# Memory allocation (malloc, operator new, strings, containers) and file access are on it only for the
# loading step and the shut-down, which run outside the frame loop.
#
# Usage: editor_imports.sh SOURCE_DIR OBJECT...
set -euo pipefail
src=$1
shift

# Calls that allocate nothing and touch no file, allowed anywhere.
anywhere='strnlen memset memcpy memmove strlen __stack_chk_fail'
# The loading step opens the font-name file (only a regular one, without blocking) and reads it, and
# formats the numbered paths.
declare -A only_in=([assets]='open fstat fdopen close getc ungetc snprintf' [editor]='fclose')

status=0
for object in "$@"; do
  unit=$(basename "$object" .cpp.o)
  while read -r name; do
    [[ -z $name ]] && continue
    case $name in __asan_* | __ubsan_* | __sanitizer_* | __tsan_*) continue ;; esac  # instrumented builds
    [[ " $anywhere " == *" $name "* ]] && continue
    [[ " ${only_in[$unit]:-} " == *" $name "* ]] && continue
    grep -qE "(^|[^A-Za-z0-9_])$name\(" "$src/platform/kit.h" "$src"/editor/*.h && continue
    echo "editor/$unit.cpp calls $name, which is neither a kit operation nor an editor step" >&2
    status=1
  done < <(nm -u -C "$object" | sed -E 's/^ *U //; s/\(.*//; s/@.*//')
done
[[ $status -eq 0 ]] && echo "$# editor objects call only kit operations, editor steps and the allowed C calls"
exit $status
