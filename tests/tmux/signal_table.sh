#!/usr/bin/env bash
# Every signal a program can catch, sent to korvale at a stage of a run:
# at the main menu (nothing to lose), while an exercise is typed, at the
# save question, and while the editor has the terminal (CHANGE in IPEX mode,
# an unsaved exercise in memory). Each signal meets one stage, chosen at
# random (the seed is printed; KORVALE_SIGNAL_SEED repeats a run);
# KORVALE_SIGNAL_TABLE=full sends every signal at every stage (about four
# times as long). Expected:
#   - a signal whose default ends the program: status 128+N, the terminal
#     restored (settings, alternate screen, mouse, cursor), the exercise in
#     RECOVERY when one was in memory, no editor left running;
#   - SIGXFSZ, SIGCHLD, SIGURG, SIGWINCH, SIGCONT: ignored, korvale runs on;
#   - SIGTSTP, SIGTTIN, SIGTTOU: korvale stops with the terminal given back
#     and takes it again when continued;
#   - SIGINT and SIGQUIT while the editor runs: the editor's keys, ignored.
# A run that goes on is then ended with SIGTERM and checked the same way.
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
seed=${KORVALE_SIGNAL_SEED:-$$}
RANDOM=$seed

cat >"$TL_TMP/editor" <<'EOF2'
#!/usr/bin/env bash
echo $$ >"$(dirname "$0")/editor.pid"
printf 'STAND-IN EDITOR\n'
read -r _
EOF2
chmod +x "$TL_TMP/editor"
TL_ENV=("KORVALE_EDITOR=$TL_TMP/editor")

stages=(menu typing save editor)
new_exercise=(F1 wait:"NAVEX IDENT/No" 07 Right 50000 Right 1 Right 90 Right 270 Right 15 Right 10:30 Right 5 Right
  10 Right wait:"ALL DATA CORRECT" Y wait:"TT" 45 Right 123.5 Right 130 Right 88 Right wait:"ALL DATA CORRECT" Y
  wait:"ON DISK? [Y/N]")

go_to_stage() {
  local steps=() step
  case $1 in
    menu) ;;
    # The labels stand on the screen from the start: the typed scale digit
    # shows that the ident was taken.
    typing) steps=(F1 wait:"NAVEX IDENT/No" 07 Right 5 wait:"1:     5") ;;
    save) steps=("${new_exercise[@]}") ;;
    editor) steps=("${new_exercise[@]}" n wait:"$TL_SOFT_KEYS" F8 wait:"$TL_IPEX_SOFT_KEYS" F4 wait:"STAND-IN EDITOR") ;;
  esac
  for step in ${steps[@]+"${steps[@]}"}; do
    case $step in
      wait:*) tl_wait_for "${step#wait:}" ;;
      *) tl_keys "$step" ;;
    esac
  done
}

pane_modes() {
  tmux -L "$TL_SOCK" display -p -t korvale \
    'alternate=#{alternate_on} mouse=#{mouse_any_flag} cursor=#{cursor_flag} insert=#{insert_flag} origin=#{origin_flag}'
}

# check_ended SIGNAL STAGE STATUS: the way out was taken.
check_ended() {
  local sig=$1 stage=$2 expected=$3 status
  status=$(tl_status)
  [ "$status" = "$expected" ] || tl_fail "SIG$sig at $stage: status $status, expected $expected"
  tl_check_stty
  [ "$(pane_modes)" = "alternate=0 mouse=0 cursor=1 insert=0 origin=0" ] ||
    tl_fail "SIG$sig at $stage: the terminal is left with $(pane_modes)"
  tl_screen | grep -qF "VFR NAVIGATION" && tl_fail "SIG$sig at $stage: korvale's screen is still shown"
  if [ "$stage" = menu ]; then
    [ -e "$TL_WORK/RECOVERY" ] && tl_fail "SIG$sig at $stage: a recovery file without an exercise"
    recovery="none (nothing in memory)"
  else
    compgen -G "$TL_WORK/RECOVERY/NAVEX07-*.DTA" >/dev/null || tl_fail "SIG$sig at $stage: no recovery file"
    recovery="RECOVERY/NAVEX07-....DTA"
  fi
  if [ "$stage" = editor ]; then
    local editor
    editor=$(cat "$TL_TMP/editor.pid")
    kill -0 "$editor" 2>/dev/null && tl_fail "SIG$sig at $stage: the editor runs on"
  fi
  return 0
}

# run_case SIGNAL STAGE: one run; prints its row of the table.
run_case() {
  local sig=$1 stage=$2 number outcome class
  number=$(kill -l "$sig")
  rm -rf "$TL_WORK/RECOVERY"
  rm -f "$TL_TMP"/status "$TL_TMP"/stty.after "$TL_TMP"/done "$TL_TMP"/korvale.pid "$TL_TMP"/stopped \
    "$TL_TMP"/go "$TL_TMP"/editor.pid
  tl_start 80 25
  tl_wait_for "$TL_SOFT_KEYS"
  go_to_stage "$stage"
  case $sig in
    XFSZ | CHLD | URG | WINCH | CONT) class=ignored ;;
    TSTP | TTIN | TTOU) class=stop ;;
    INT | QUIT) [ "$stage" = editor ] && class=ignored || class=end ;;
    *) class=end ;;
  esac
  kill -s "$sig" "$TL_PID"
  case $class in
    end)
      check_ended "$sig" "$stage" $((128 + number))
      outcome="status $((128 + number)), terminal restored, $recovery"
      ;;
    ignored)
      sleep 0.3
      kill -0 "$TL_PID" 2>/dev/null || tl_fail "SIG$sig at $stage ended korvale"
      [ -e "$TL_TMP/status" ] && tl_fail "SIG$sig at $stage ended korvale"
      if [ "$stage" = menu ]; then
        tl_keys F9  # CLEAR: korvale still answers
        tl_wait_for "$TL_SOFT_KEYS"
      elif [ "$stage" != editor ]; then
        tl_screen | grep -qF "VFR NAVIGATION" || tl_fail "SIG$sig at $stage: korvale's screen is gone"
      fi
      kill -TERM "$TL_PID"
      check_ended "$sig" "$stage" 143
      outcome="ignored; then SIGTERM: status 143, terminal restored, $recovery"
      ;;
    stop)
      tl_wait_file stopped
      tl_check_stty_now "$sig" "$stage"
      touch "$TL_TMP/go"
      for ((i = 0; i < 100; i++)); do [ -e "$TL_TMP/stopped" ] || break; sleep 0.05; done
      if [ "$stage" != editor ]; then
        tl_wait_for "VFR NAVIGATION" 5
        [ "$(pane_modes | cut -d' ' -f1)" = "alternate=1" ] || tl_fail "SIG$sig at $stage: not taken back"
      fi
      kill -TERM "$TL_PID"
      check_ended "$sig" "$stage" 143
      outcome="stopped with the terminal given back, continued; then SIGTERM: status 143, $recovery"
      ;;
  esac
  tmux -L "$TL_SOCK" kill-server >/dev/null 2>&1
  printf '%-12s %-7s %s\n' "SIG$sig" "$stage" "$outcome"
}

# While stopped: the shell's settings, korvale's screen left.
tl_check_stty_now() {
  local tty
  tty=$(tmux -L "$TL_SOCK" display -p -t korvale '#{pane_tty}')
  [ "$(stty -F "$tty" -g)" = "$(cat "$TL_TMP/stty.before")" ] || tl_fail "SIG$1 at $2: the terminal is not given back"
  [ "$2" = editor ] || [ "$(pane_modes | cut -d' ' -f1)" = "alternate=0" ] ||
    tl_fail "SIG$1 at $2: the alternate screen stays while stopped"
}

signals=()
for ((n = 1; n <= 64; n++)); do
  name=$(kill -l "$n" 2>/dev/null) && [ -n "$name" ] || continue  # 32 and 33 belong to the C library
  case $name in KILL | STOP) continue ;; esac
  signals+=("$name")
done
# Each case in a subshell of its own: a failing one is a row of the table,
# and the others still run.
failed=0
one_case() {
  if ! (run_case "$1" "$2"); then
    failed=$((failed + 1))
    printf '%-12s %-7s FAILED\n' "SIG$1" "$2"
    # A run that hangs must not hold the working directory for the next one.
    local pid
    for pid in "$(cat "$TL_TMP/korvale.pid" 2>/dev/null)" "$(cat "$TL_TMP/editor.pid" 2>/dev/null)"; do
      [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    done
    tmux -L "$TL_SOCK" kill-server >/dev/null 2>&1
    sleep 0.2
  fi
}
echo "seed $seed: ${#signals[@]} signals"
for sig in "${signals[@]}"; do
  if [ "${KORVALE_SIGNAL_TABLE:-}" = full ]; then
    for stage in "${stages[@]}"; do one_case "$sig" "$stage"; done
  else
    one_case "$sig" "${stages[RANDOM % ${#stages[@]}]}"
  fi
done
[ "$failed" = 0 ] || tl_fail "$failed of the cases failed"
echo "ok: signal table"
