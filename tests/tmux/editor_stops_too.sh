#!/usr/bin/env bash
# A stop sent to korvale while its editor has the terminal (CHANGE in IPEX
# mode) stops the editor too, the terminal given back as the shell had it;
# the shell's fg continues both, and the edit made after it is kept. Cases:
# SIGTSTP, SIGTTIN, SIGTTOU sent to korvale alone; and an editor that takes
# no SIGTSTP (it ignores it) is stopped all the same.
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
printf '"07",1,3,270,20,100,"10:00:00",5,4\r\n360,13.5\r\n90,19.98\r\n200,10.8\r\n' >"$TL_WORK/A/NAVEX07.DTA"

# The stand-in editor: says so, records its pid, appends a line to the file
# when Return comes. With IGNORE_TSTP=1 it ignores SIGTSTP.
cat >"$TL_TMP/editor" <<'EOF2'
#!/usr/bin/env bash
[ "${IGNORE_TSTP:-}" = 1 ] && trap '' TSTP
echo $$ >"$(dirname "$0")/editor.pid"
printf 'STAND-IN EDITOR\n'
read -r _
printf '"EDITED",0\r\n' >>"${!#}"
EOF2
chmod +x "$TL_TMP/editor"

state() { sed -n 's/^State:[[:space:]]*\(.\).*/\1/p' "/proc/$1/status" 2>/dev/null; }

# one_case SIGNAL [IGNORE_TSTP]
one_case() {
  local sig=$1 editor i tty
  printf '"07",1,"SP",0\r\n"FP",0\r\n' >"$TL_WORK/A/IPEX07.DTA"
  rm -f "$TL_TMP"/status "$TL_TMP"/stty.after "$TL_TMP"/done "$TL_TMP"/korvale.pid "$TL_TMP"/stopped \
    "$TL_TMP"/go "$TL_TMP"/editor.pid
  TL_ENV=("KORVALE_EDITOR=$TL_TMP/editor" "IGNORE_TSTP=${2:-0}")
  # A tmux server of its own for each case: a new session on the socket of
  # a server still going away can fail.
  tmux -L "$TL_SOCK" kill-server >/dev/null 2>&1
  cases=$((cases + 1))
  TL_SOCK="$first_sock-$cases"
  tl_start 80 25
  tl_wait_for "$TL_SOFT_KEYS"
  tl_select_only_exercise
  tl_keys F8
  tl_wait_for "$TL_IPEX_SOFT_KEYS"
  tl_keys F4
  tl_wait_for "STAND-IN EDITOR"
  tl_wait_file editor.pid
  editor=$(cat "$TL_TMP/editor.pid")
  kill -s "$sig" "$TL_PID"
  tl_wait_file stopped
  [ "$(state "$TL_PID")" = T ] || tl_fail "SIG$sig: korvale is not stopped ($(state "$TL_PID"))"
  for ((i = 0; i < 40; i++)); do [ "$(state "$editor")" = T ] && break; sleep 0.05; done
  [ "$(state "$editor")" = T ] || tl_fail "SIG$sig: the editor runs on while korvale is stopped ($(state "$editor"))"
  tty=$(tmux -L "$TL_SOCK" display -p -t korvale '#{pane_tty}')
  [ "$(stty -F "$tty" -g)" = "$(cat "$TL_TMP/stty.before")" ] || tl_fail "SIG$sig: the terminal is not the shell's"
  touch "$TL_TMP/go"  # the wrapper's fg
  for ((i = 0; i < 40; i++)); do [ "$(state "$editor")" != T ] && break; sleep 0.05; done
  [ "$(state "$editor")" != T ] || tl_fail "SIG$sig: the editor was not continued"
  [ "$(state "$TL_PID")" != T ] || tl_fail "SIG$sig: korvale was not continued"
  tl_keys Enter  # the editor's Return: it ends, and korvale takes the terminal again
  tl_wait_row 25 "$TL_IPEX_SOFT_KEYS" 5
  grep -q '"EDITED",0' "$TL_WORK/A/IPEX07.DTA" || tl_fail "SIG$sig: the edit was not kept: $(cat -A "$TL_WORK/A/IPEX07.DTA")"
  tl_exit_yes
  echo "ok: SIG$sig${2:+ (an editor that ignores SIGTSTP)}: the editor stopped and continued with korvale"
}

first_sock=$TL_SOCK
cases=0
for sig in TSTP TTIN TTOU; do one_case "$sig"; done
one_case TSTP 1
