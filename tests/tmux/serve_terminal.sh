#!/usr/bin/env bash
# korvale serve in a real terminal: the two addresses and the QR code of the
# students' address, a submission answered over loopback, then Ctrl-C ends
# it with status 0, the plan in the answers file.
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
command -v curl >/dev/null || tl_fail "curl is not installed"
tl_worked_example_file "$TL_WORK/NAVEX07.DTA"
cat >"$TL_TMP/serve.sh" <<'EOF2'
cd "$1" || exit 99
echo $$ >"$2/korvale.pid"
"$3" serve --listen 127.0.0.1:0 --answers answers.csv NAVEX07.DTA 2>"$2/err"
echo $? >"$2/status"
sleep 60
EOF2
tmux -L "$TL_SOCK" -f /dev/null new-session -d -s korvale -x 100 -y 50 -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 \
  bash "$TL_TMP/serve.sh" "$TL_WORK" "$TL_TMP" "$TL_KORVALE" || tl_fail "tmux did not start"
tl_wait_for "Ctrl-C ends the server." 10
students=$(tl_screen | sed -n 's/^Students: *//p')
[ -n "$students" ] || tl_fail "no students' address"
tl_screen | grep -q '^Instructor: http://127.0.0.1:[0-9]*/teacher/[0-9a-f]\{32\}$' || tl_fail "no instructor's address"
# The QR code: rows of half blocks between the addresses and the last line.
qr_rows=$(tl_screen | grep -c '▀\|▄\|█')
[ "$qr_rows" -ge 10 ] || tl_fail "no QR code on the screen ($qr_rows rows)"
code=$(curl -s -o /dev/null -w '%{http_code}' -d 'exercise=0&student=Ann&th1=345' "${students}submit")
[ "$code" = 200 ] || tl_fail "the submission answered $code"
tl_keys C-c
tl_wait_file status
status=$(cat "$TL_TMP/status")
[ "$status" = 0 ] || tl_fail "exit status $status after Ctrl-C, expected 0: $(cat "$TL_TMP/err")"
grep -q '^Ann,1,,345,' "$TL_WORK/answers.csv" || tl_fail "the plan is not in the answers file"
echo "ok: serve in a terminal"
