# copy_source SOURCE_DIR DEST: a clean copy of the source tree, as a fresh
# clone would have it, with the changes not yet committed: the files git
# knows and the new ones it does not ignore (no build trees, no ./work).
# Outside a git checkout, everything but the build trees and ./work.
copy_source() {
  local source=$1 dest=$2
  mkdir -p "$dest" || return 1
  if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source" && git ls-files -z --cached --others --exclude-standard |
       while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
       tar --null -T - -cf -) | tar -xf - -C "$dest"
  else
    tar -C "$source" --exclude='./build*' --exclude=./work --exclude=./dist -cf - . | tar -xf - -C "$dest"
  fi
}
