#!/bin/sh
# Which library each layer may include. The views draw what the controllers tell them and call
# their operations; planning, the phone and the safety library are the controllers' own. A file
# that includes across a boundary is named with its line.
set -eu
root=$1
status=0

# forbidden DIRECTORY PATTERN WHY: fails for every #include of PATTERN under DIRECTORY.
forbidden() {
    hits=$(grep -rn --include='*.hpp' --include='*.cpp' "#include \"$2" "$root/$1" || true)
    if [ -n "$hits" ]; then
        echo "$hits" | sed "s|^$root/||"
        echo "  -> $3"
        status=1
    fi
}

forbidden App/Views Planner/ "the views ask the controllers; planning is theirs"
# The controllers' headers are what the views see: they name no planner type either.
for header in "$root"/App/Controller/*.hpp; do
    if grep -n '#include "Planner/' "$header" >/dev/null; then
        grep -n '#include "Planner/' "$header" | sed "s|^|${header#$root/}:|"
        echo "  -> a controller header the views include names the planner"
        status=1
    fi
done
exit $status
