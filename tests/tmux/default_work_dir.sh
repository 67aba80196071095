#!/usr/bin/env bash
# Started without --dir in a directory without settings, korvale works in
# $HOME/.local/share/korvale: made with the default files on the first start
# (said once on standard error), found again on the next.
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
home="$TL_TMP/home"
elsewhere="$TL_TMP/elsewhere"
mkdir -p "$home" "$elsewhere"
data="$home/.local/share/korvale"

# start_here N: starts korvale in $elsewhere, in a tmux server of its own;
# its stderr goes to err.N.
first_sock=$TL_SOCK
start_here() {
  [ "$1" = 1 ] || { tmux -L "$TL_SOCK" kill-server >/dev/null 2>&1; TL_SOCK="$first_sock-$1"; }
  tmux -L "$TL_SOCK" -f /dev/null new-session -d -s korvale -x 80 -y 25 -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 \
    -e HOME="$home" \
    "cd '$elsewhere' && env -u XDG_DATA_HOME '$TL_KORVALE' 2>'$TL_TMP/err.$1'; echo \$? >'$TL_TMP/status.$1'; sleep 60" ||
    tl_fail "tmux did not start"
}
leave() {
  tl_keys F10
  tl_wait_for "EXIT KORVALE AND RETURN TO DOS?  [Y/N]"
  tl_keys Y
  for ((i = 0; i < 100; i++)); do [ -e "$TL_TMP/status.$1" ] && break; sleep 0.05; done
  [ "$(cat "$TL_TMP/status.$1" 2>/dev/null)" = 0 ] || tl_fail "exit status $(cat "$TL_TMP/status.$1" 2>/dev/null)"
}

start_here 1
tl_wait_for "$TL_SOFT_KEYS"
tl_wait_for "NEW WORKING DIRECTORY $data"
for f in SETUP1.KVL SETUP2.KVL KVL_BKGR.BLD KVL_NMNU.BLD; do
  [ -f "$data/$f" ] || tl_fail "$data/$f was not made"
done
[ -d "$data/A" ] || tl_fail "no drive folder A in $data"
[ -z "$(ls -A "$elsewhere")" ] || tl_fail "korvale wrote into the current directory: $(ls -A "$elsewhere")"
leave 1
[ "$(cat "$TL_TMP/err.1")" = "korvale: made the working directory $data with the default files (another: --dir DIR)" ] ||
  tl_fail "first start said: $(cat "$TL_TMP/err.1")"

start_here 2
tl_wait_for "$TL_SOFT_KEYS"
sleep 0.3
tl_screen | grep -qF "NEW WORKING DIRECTORY" && tl_fail "the second start shows the note again"
leave 2
[ -s "$TL_TMP/err.2" ] && tl_fail "the second start said: $(cat "$TL_TMP/err.2")"
echo "ok: default working directory"
