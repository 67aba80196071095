#!/usr/bin/env bash
# Each layer includes only its own headers and those of the layers below it:
#   platform < core < navcalc, formats < entry, output, storage, grading, ipex < app
# (the link check in CMakeLists.txt catches calls; this catches headers, whose
# inline code and types the link check cannot see).
# Usage: includes.sh SOURCE_DIR
set -uo pipefail
src="$1/src"
status=0
check() {
  local dir=$1; shift
  local allowed="$*"
  while IFS= read -r line; do
    local file=${line%%:*}
    local header=${line#*#include \"}
    header=${header%%\"*}
    local top=${header%%/*}
    case " $allowed " in
      *" $top "*) ;;
      *) echo "layer violation: $file includes $header"; status=1 ;;
    esac
  done < <(grep -rn --include='*.h' --include='*.cpp' '^#include "' "$src/$dir")
}
check platform platform
check core core platform
check navcalc navcalc core platform
check formats formats core platform
for subsystem in entry output storage grading ipex; do
  check "$subsystem" "$subsystem" navcalc formats core platform
done
# Inside platform: the portable models never see a backend.
while IFS= read -r line; do
  echo "layer violation: $line"; status=1
done < <(grep -n --include='*.h' --include='*.cpp' -E '^#include "(host|terminal|headless)/' \
           "$src"/platform/*.h "$src"/platform/*.cpp)
[ $status -eq 0 ] && echo "includes follow the layers"
exit $status
