#!/usr/bin/env bash
# The developers' layout (doc/DEVELOPING.md, "## Layout") is drawn from the
# one list of the layers: the src/ folders its block names, one a line at the
# line's start, are the folders of layers.txt, in the list's order.
# Usage: layout_doc.sh SOURCE_DIR LAYERS_TXT
set -uo pipefail
doc="$1/doc/DEVELOPING.md"
layers_file="$2"
[ -s "$layers_file" ] || { echo "no layers in $layers_file"; exit 1; }
from_list=$(cut -d'|' -f2 "$layers_file" | tr ' ' '\n' | grep . | awk '!seen[$0]++')
from_doc=$(awk '/^## Layout/ { on = 1; next } /^## / { on = 0 } on' "$doc" |
  awk '/^```/ { block = !block; next } block' | sed -n 's|^src/\([^ ]*\)/ .*|\1|p')
if [ "$from_list" != "$from_doc" ]; then
  echo "doc/DEVELOPING.md's layout and the layers differ (< the layers, > the doc):"
  diff <(echo "$from_list") <(echo "$from_doc")
  exit 1
fi
echo "the layout names the layers' folders: $(echo $from_doc)"
