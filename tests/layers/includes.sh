#!/usr/bin/env bash
# Each layer includes only its own headers and those of the layers below it.
# The layers come from the one list in CMakeLists.txt (written to layers.txt
# in the build tree as NAME|FOLDERS|LOWER LAYERS|HOST, an empty HOST for the
# layers of both hosts; each host is checked with its own): the link check there
# catches calls, this catches headers, whose inline code and types the link
# check cannot see. An include is allowed when its folder is one of the
# layer's own folders or of a layer it names, compared whole
# ("host/posix/x.h" is the folder host/posix, not host).
# The program's main.cpp is no layer's: it puts them all together.
# Usage: includes.sh SOURCE_DIR LAYERS_TXT
set -uo pipefail
src="$1/src"
layers_file="$2"
grep -q . "$layers_file" 2>/dev/null || { echo "no layers in $layers_file"; exit 1; }
status=0
# Each host's layers in turn: those of both and its own (the fourth field).
for host in posix windows; do
  declare -A dirs_of=() deps_of=()
  order=()
  while IFS='|' read -r name dirs deps layer_host; do
    [ -n "$name" ] || continue
    [ -z "$layer_host" ] || [ "$layer_host" = "$host" ] || continue
    [ -z "${dirs_of[$name]+x}" ] || { echo "$host: layer $name is listed twice"; status=1; }
    dirs_of[$name]=$dirs
    deps_of[$name]=$deps
    order+=("$name")
  done < "$layers_file"
  for name in "${order[@]}"; do
    allowed=" ${dirs_of[$name]} "
    for dep in ${deps_of[$name]}; do
      [ -n "${dirs_of[$dep]+x}" ] || { echo "$host: layer $name names an unknown layer $dep"; status=1; continue; }
      allowed+="${dirs_of[$dep]} "
    done
    for dir in ${dirs_of[$name]}; do
      for file in "$src/$dir"/*.h "$src/$dir"/*.cpp; do
        [ -e "$file" ] || continue
        [ "$file" = "$src/app/main.cpp" ] && continue
        while IFS= read -r header; do
          folder=${header%/*}
          [ "$folder" = "$header" ] && folder=.
          case "$allowed" in
            *" $folder "*) ;;
            *) echo "layer violation ($host): ${file#$src/} ($name) includes $header"; status=1 ;;
          esac
        done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
      done
    done
  done
  [ $status -eq 0 ] && echo "$host: includes follow the layers: ${order[*]}"
  unset dirs_of deps_of
done
exit $status
