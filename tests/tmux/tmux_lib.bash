# Helpers for the terminal tests: korvale runs in a detached tmux session on a
# private socket, inside a small wrapper that records `stty -g` before and
# after the run, the program's pid and its exit status.
#
# Usage in a test script (run as: bash test.sh KORVALE BLDTOOL):
#   source "$(dirname "$0")/tmux_lib.bash"
#   tl_setup "$1"
#   tl_start 80 25
#   tl_wait_for '1NEW    2AUTO'
#   tl_keys F4 ...

set -uo pipefail

export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX

tl_fail() {
  echo "FAIL: $*" >&2
  if [ -n "${TL_SOCK:-}" ] && tmux -L "$TL_SOCK" has-session 2>/dev/null; then
    echo "--- screen ---" >&2
    tmux -L "$TL_SOCK" capture-pane -p -t korvale >&2 2>/dev/null || true
    echo "--------------" >&2
  fi
  exit 1
}

tl_cleanup() {
  [ -n "${TL_SOCK:-}" ] && tmux -L "$TL_SOCK" kill-server >/dev/null 2>&1
  [ -n "${TL_TMP:-}" ] && rm -rf "$TL_TMP"
}

# tl_setup KORVALE: a fresh working directory made by `korvale init`.
tl_setup() {
  TL_KORVALE=$(realpath -- "$1")
  [ -x "$TL_KORVALE" ] || tl_fail "no korvale binary at $TL_KORVALE"
  command -v tmux >/dev/null || tl_fail "tmux is not installed"
  TL_TMP=$(mktemp -d)
  TL_SOCK="korvale-test-$$-$RANDOM"
  trap tl_cleanup EXIT
  TL_WORK="$TL_TMP/work"
  "$TL_KORVALE" init "$TL_WORK" >/dev/null || tl_fail "korvale init failed"
  cat >"$TL_TMP/run.sh" <<'EOF'
#!/usr/bin/env bash
# $1 korvale, $2 working directory, $3 where to record
# Job control as in an interactive shell: korvale runs as a foreground job
# in its own process group, so Ctrl-Z can stop it.
set -m
ulimit -c 0  # no core files from the fatal-signal tests
[ -n "${TL_TERM:-}" ] && export TERM=$TL_TERM  # tmux sets its own TERM in the pane
unset TL_TERM
cd "$2" || exit 99
stty -g >"$3/stty.before"
# tmux gives the session the client's PATH whatever -e says: TL_PATH replaces it here.
if [ -n "${TL_PATH:-}" ]; then export PATH="$TL_PATH"; fi
bash -c 'echo $$ >"$0/korvale.pid"; exec "$1" --dir "$2"' "$3" "$1" "$2"
status=$?
while [ "$status" -ge 147 ] && [ "$status" -le 150 ]; do  # stopped (STOP, TSTP, TTIN, TTOU): fg when told
  touch "$3/stopped"
  while [ ! -e "$3/go" ]; do sleep 0.05; done
  rm -f "$3/go" "$3/stopped"
  fg >/dev/null
  status=$?
done
echo "$status" >"$3/status.tmp" && mv "$3/status.tmp" "$3/status"
stty -g >"$3/stty.after"
touch "$3/done"
sleep 60
EOF
}

# Extra environment for the program, as NAME=VALUE words (tl_start, tl_start_logged).
TL_ENV=()

tl_session_env() {
  local term=$1 e
  TL_SESSION_ENV=(-e LANG=C.UTF-8 -e LC_ALL=C.UTF-8)
  [ -n "$term" ] && TL_SESSION_ENV+=(-e "TL_TERM=$term")
  for e in ${TL_ENV[@]+"${TL_ENV[@]}"}; do TL_SESSION_ENV+=(-e "$e"); done
}

# tl_new_session ARGS...: a detached session "korvale" on the test's server.
# A server just killed on the same socket may still be going away ("server
# exited unexpectedly"): the start is tried again for a moment.
tl_new_session() {
  local i
  for ((i = 0; i < 20; i++)); do
    tmux -L "$TL_SOCK" -f /dev/null new-session -d -s korvale "$@" 2>/dev/null && return 0
    sleep 0.05
  done
  tl_fail "tmux did not start"
}

# tl_start COLUMNS ROWS [TERM]: starts korvale in a session of that size.
# TL_ENV (an array of NAME=VALUE) adds to its environment; TL_PATH=DIRS in
# it becomes korvale's PATH.
tl_start() {
  local cols=$1 rows=$2 term=${3:-}
  tl_session_env "$term"
  tl_new_session -x "$cols" -y "$rows" "${TL_SESSION_ENV[@]}" bash "$TL_TMP/run.sh" "$TL_KORVALE" "$TL_WORK" "$TL_TMP"
  tl_wait_file korvale.pid
  TL_PID=$(cat "$TL_TMP/korvale.pid")
}

# tl_start_logged COLUMNS ROWS [TERM]: tl_start with all that the program
# writes to the terminal logged in $TL_TMP/output from the first byte on.
tl_start_logged() {
  local cols=$1 rows=$2 term=${3:-}
  tl_session_env "$term"
  tmux -L "$TL_SOCK" -f /dev/null new-session -d -s korvale -x "$cols" -y "$rows" "${TL_SESSION_ENV[@]}" \
    bash -c 'while [ ! -e "$3/go" ]; do sleep 0.02; done; rm -f "$3/go"; exec bash "$3/run.sh" "$1" "$2" "$3"' \
    _ "$TL_KORVALE" "$TL_WORK" "$TL_TMP" || tl_fail "tmux did not start"
  tmux -L "$TL_SOCK" pipe-pane -t korvale -o "cat >>'$TL_TMP/output'" || tl_fail "cannot log the pane"
  touch "$TL_TMP/go"
  tl_wait_file korvale.pid
  TL_PID=$(cat "$TL_TMP/korvale.pid")
}

# tl_restart COLUMNS ROWS [TERM]: ends the session and starts korvale afresh
# (TL_ENV as it stands now).
tl_restart() {
  tmux -L "$TL_SOCK" kill-server >/dev/null 2>&1
  # A socket of its own: the old server may still be on its way out, and a
  # new session on its socket would meet it ("server exited unexpectedly").
  TL_SOCK="korvale-test-$$-$RANDOM"
  rm -f "$TL_TMP/korvale.pid" "$TL_TMP/status" "$TL_TMP/done" "$TL_TMP/stty.before" "$TL_TMP/stty.after"
  tl_start "$@"
}

tl_screen() { tmux -L "$TL_SOCK" capture-pane -p -t korvale "$@"; }
# tl_row N: row N of the screen (1-25) as text.
tl_row() { tl_screen | sed -n "${1}p"; }
tl_keys() { tmux -L "$TL_SOCK" send-keys -t korvale "$@"; }

# tl_wait_for TEXT [SECONDS]: waits until the screen shows TEXT.
tl_wait_for() {
  local text=$1 limit=${2:-5} i
  for ((i = 0; i < limit * 20; i++)); do
    tl_screen 2>/dev/null | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  tl_fail "the screen did not show \"$text\" within ${limit}s"
}

# tl_worked_example_file PATH [IDENT]: writes the worked example of the flight
# plan (1:500000, TAS 100, wind 270/20, legs 360/50, 090/74, 200/40) as an
# exercise file.
tl_worked_example_file() {
  printf '"%s",500000,3,270,20,100,"10:00:00",5,4\r\n360,50\r\n90,74\r\n200,40\r\n' "${2:-07}" >"$1"
}

# tl_select_only_exercise [SECONDS]: SELECT in the main menu from drive A:,
# the one file listed; waits (up to SECONDS for the plan, default 10) for its
# flight plan and the main menu again.
tl_select_only_exercise() {
  tl_keys F3
  tl_wait_for "RETRIVE NAVEX FROM DRIVE A:"
  tl_keys Enter
  tl_wait_for "THESE NAVEX ARE STORED ON A:"
  tl_keys Enter
  tl_wait_for "EST LANDINGTIME" "${1:-10}"
  tl_wait_for "$TL_SOFT_KEYS"
}

# tl_exit_yes: F10 and y at the exit question; korvale must end with status 0
# and the terminal's settings as they were.
tl_exit_yes() {
  tl_keys F10
  tl_wait_for "EXIT KORVALE AND RETURN TO DOS?"
  tl_keys y
  [ "$(tl_status)" = 0 ] || tl_fail "korvale ended with status $(tl_status)"
  tl_check_stty
}

# tl_wait_gone TEXT [SECONDS]: waits until the screen no longer shows TEXT.
tl_wait_gone() {
  local text=$1 limit=${2:-5} i
  for ((i = 0; i < limit * 20; i++)); do
    tl_screen 2>/dev/null | grep -qF -- "$text" || return 0
    sleep 0.05
  done
  tl_fail "the screen still shows \"$text\" after ${limit}s"
}

# tl_wait_row N TEXT [SECONDS]: waits until row N reads exactly TEXT.
tl_wait_row() {
  local n=$1 text=$2 limit=${3:-5} i
  for ((i = 0; i < limit * 20; i++)); do
    [ "$(tl_row "$n" 2>/dev/null)" = "$text" ] && return 0
    sleep 0.05
  done
  tl_fail "row $n reads \"$(tl_row "$n")\" instead of \"$text\""
}

# tl_wait_file NAME [SECONDS]: waits for a file the wrapper writes.
tl_wait_file() {
  local name=$1 limit=${2:-5} i
  for ((i = 0; i < limit * 20; i++)); do
    [ -e "$TL_TMP/$name" ] && return 0
    sleep 0.05
  done
  tl_fail "$name was not written within ${limit}s (korvale did not end?)"
}

# tl_check_stty: the terminal settings after the run equal those before.
tl_check_stty() {
  tl_wait_file stty.after
  local before after
  before=$(cat "$TL_TMP/stty.before")
  after=$(cat "$TL_TMP/stty.after")
  [ -n "$before" ] || tl_fail "stty -g before the run is empty"
  [ "$before" = "$after" ] || tl_fail "terminal settings changed: before $before, after $after"
}

tl_status() {
  tl_wait_file status
  cat "$TL_TMP/status"
}

# The soft-key line of the main menu, all 80 columns (tmux drops trailing blanks).
TL_SOFT_KEYS="1NEW    2AUTO   3SELECT 4CHANGE 5PRINT  6FORM   7FP.PEN 8IPEX   9CLEAR  0DOS"
# ... and of the IPEX-mode menu.
TL_IPEX_SOFT_KEYS="1NEW    2       3SELECT 4CHANGE 5PRINT  6       7       8NAVEX  9CLEAR  0DOS"
