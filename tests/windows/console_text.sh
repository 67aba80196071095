#!/usr/bin/env bash
# Batch output to a console window: korvale.exe under wine in tmux, its
# standard output and standard error the console. The form's block
# characters and the umlauts of messages naming a folder "Jürgen Müller"
# (relative, and by its Windows path) show as they are, never as U+FFFD.
# Usage: console_text.sh KORVALE_EXE SOURCE_DIR
set -uo pipefail
exe=$(realpath -- "$1")
src=$(realpath -- "$2")
command -v wine >/dev/null || { echo "FAIL: wine is not installed"; exit 1; }
command -v tmux >/dev/null || { echo "FAIL: tmux is not installed"; exit 1; }
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
sock="korvale-console-text-$$"
trap 'tmux -L "$sock" kill-server >/dev/null 2>&1; rm -rf "$tmp"' EXIT
export WINEPREFIX="${KORVALE_WINEPREFIX:?}" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"
mkdir -p "$WINEPREFIX" "$tmp/Jürgen Müller"
wine "$exe" --version >/dev/null 2>&1  # the first run makes wine's prefix
cp "$src/fuzz/corpus/batch/example.dta" "$tmp/Jürgen Müller/NAVEX07.DTA"
cat >"$tmp/run.sh" <<INNER
cd "$tmp"
wine "$exe" form "Jürgen Müller/NAVEX07.DTA"
wine "$exe" plan "Jürgen Müller/missing.DTA"
echo "status \$?"
wine "$exe" plan "$(winepath -w "$tmp/Jürgen Müller" 2>/dev/null)\\missing.DTA"
touch "$tmp/done"
sleep 60
INNER
tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 200 -e LANG=C.UTF-8 -e TERM=tmux-256color \
  bash "$tmp/run.sh" || fail "tmux did not start"
for ((i = 0; i < 600; i++)); do [ -e "$tmp/done" ] && break; sleep 0.1; done
[ -e "$tmp/done" ] || fail "korvale did not finish in 60 s"
sleep 0.3
screen=$(tmux -L "$sock" capture-pane -p -J -S - -E -)
grep -q $'\xef\xbf\xbd' <<<"$screen" && fail "U+FFFD on the console:
$(grep $'\xef\xbf\xbd' <<<"$screen" | head -5)"
grep -qF "▌▀▀▀▀▀▀▀▀▀▀" <<<"$screen" || fail "the form's block characters are not shown:
$(head -n 20 <<<"$screen")"
grep -qF "NAVEX 07" <<<"$screen" || fail "the form's heading is not shown"
grep -q "^korvale: Jürgen Müller.missing.DTA: " <<<"$screen" || fail "the message naming Jürgen Müller reads:
$(grep -F korvale: <<<"$screen")"
grep -qx "status 1" <<<"$screen" || fail "plan of a missing file did not end with status 1"
grep -q '^korvale: .*\\Jürgen Müller\\missing.DTA: ' <<<"$screen" || fail "the message naming the folder by its
Windows path reads: $(grep -F korvale: <<<"$screen")"
echo "ok: form and messages on the console under wine show their characters"
