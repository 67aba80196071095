#!/usr/bin/env bash
# PRINT to a print service that takes the connection and never answers: the
# PRINTING window stands a few seconds, then the printer window says that
# the service does not answer and the menu is back; a SIGTERM while the
# window stands ends korvale within a second, the terminal restored.
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"

# The silent service: accepts every connection and never reads or writes.
port_file="$TL_TMP/silent.port"
cat >"$TL_TMP/silent.py" <<'PY'
import os, socket, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(64)
with open(sys.argv[1] + ".new", "w") as f:
    f.write(str(s.getsockname()[1]))
os.rename(sys.argv[1] + ".new", sys.argv[1])
held = []
while True:
    held.append(s.accept()[0])
PY
python3 "$TL_TMP/silent.py" "$port_file" &
silent=$!
trap 'kill "$silent" 2>/dev/null; tl_cleanup' EXIT
for ((i = 0; i < 100; i++)); do [ -s "$port_file" ] && break; sleep 0.05; done
[ -s "$port_file" ] || tl_fail "the silent service did not start"
server="127.0.0.1:$(cat "$port_file")"

tl_worked_example_file "$TL_WORK/A/NAVEX07.DTA"
TL_ENV=("CUPS_SERVER=$server" "KORVALE_PRINTER=lp:raw")
tl_start 80 25
tl_wait_for "$TL_SOFT_KEYS"
tl_select_only_exercise

# Waited out: a few seconds, then the printer window and the reason.
start=$EPOCHREALTIME
tl_keys F5
tl_wait_for "PRINTING NAVEX07"
tl_wait_for "PRINTER NOT READY. CHECK PRINTER AND TRY AGAIN" 10
took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
awk -v t="$took" 'BEGIN { exit !(t < 8) }' || tl_fail "the printer window came after ${took}s"
tl_screen | grep -qF "does not answer" || tl_fail "row 24 does not say that the service does not answer"
tl_wait_for "$TL_SOFT_KEYS" 10

# A SIGTERM while PRINTING stands (two seconds in: in the first second of
# each request libcups waits for "100 Continue" without asking, which can
# add up to that second).
tl_keys F5
tl_wait_for "PRINTING NAVEX07"
sleep "${SILENT_DELAY:-2}"
start=$EPOCHREALTIME
kill -TERM "$TL_PID"
tl_wait_file status 5
took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
[ "$(tl_status)" = 143 ] || tl_fail "exit status $(tl_status) after SIGTERM, expected 143"
awk -v t="$took" 'BEGIN { exit !(t < 1) }' || tl_fail "korvale took ${took}s to end after SIGTERM"
tl_check_stty
echo "ok: a silent print service is reported within seconds (${took}s to end on SIGTERM)"
