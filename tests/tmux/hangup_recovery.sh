#!/usr/bin/env bash
# A hang-up while an exercise is typed (the general data screen) and at the
# save question: korvale ends with status 129, the terminal restored and no
# G.BLD left, and the exercise in memory is in RECOVERY as an exercise file
# that loads. The next start names it on standard error. A second korvale on
# the same working directory is refused.
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
korvale=$TL_KORVALE
work=$TL_WORK

# run_until_hangup KEYS...: a fresh run, the keys, then SIGHUP.
run_until_hangup() {
  rm -f "$TL_TMP"/status "$TL_TMP"/stty.after "$TL_TMP"/done "$TL_TMP"/korvale.pid
  tl_start 80 25
  tl_wait_for "$TL_SOFT_KEYS"
  local step
  for step in "$@"; do
    case $step in
      wait:*) tl_wait_for "${step#wait:}" ;;
      *) tl_keys "$step" ;;
    esac
  done
  kill -HUP "$TL_PID"
  status=$(tl_status)
  [ "$status" = 129 ] || tl_fail "exit status $status after SIGHUP, expected 129"
  tl_check_stty
  [ -e "$work/G.BLD" ] && tl_fail "G.BLD is left after the hang-up"
  tmux -L "$TL_SOCK" kill-server >/dev/null 2>&1
}

# 1. In the general data screen of NEW: ident, scale, turning points, TAS typed.
run_until_hangup F1 wait:"NAVEX IDENT/No" 07 Right 50000 Right 2 Right 90 Right wait:"WIND DIRECTION"
files=("$work"/RECOVERY/NAVEX07-*.DTA)
[ -f "${files[0]}" ] || tl_fail "no recovery file after the hang-up in the general data screen"
first=$(head -n 1 "${files[0]}" | tr -d '\r')
[ "$first" = '"07",50000,0,0,0,90,"00:00:00",0,0' ] || tl_fail "recovered general data read: $first"
"$korvale" plan "${files[0]}" >/dev/null || tl_fail "the recovered exercise does not load in korvale plan"
rm -rf "$work/RECOVERY"

# 2. At the save question after NEW: the whole exercise.
run_until_hangup F1 wait:"NAVEX IDENT/No" 07 Right 50000 Right 1 Right 90 Right 270 Right 15 Right 10:30 Right \
  5 Right 10 Right wait:"ALL DATA CORRECT" Y wait:"TT" 45 Right 123.5 Right 130 Right 88 Right wait:"ALL DATA CORRECT" \
  Y wait:"ON DISK? [Y/N]"
files=("$work"/RECOVERY/NAVEX07-*.DTA)
[ -f "${files[0]}" ] || tl_fail "no recovery file after the hang-up at the save question"
printf '"07",50000,2,270,15,90,"10:30:00",5,10\r\n45,123.5\r\n130,88\r\n' | cmp -s - "${files[0]}" ||
  tl_fail "recovered exercise: $(cat -A "${files[0]}")"
"$korvale" plan "${files[0]}" | grep -q "NAVEX 07" || tl_fail "the recovered exercise does not print"

# 3. The next start tells where it is (here without a terminal, which ends
#    that start right after the note).
note=$("$korvale" --dir "$work" </dev/null 2>&1 >/dev/null)
echo "$note" | grep -qF "korvale: RECOVERY/$(basename "${files[0]}") holds an exercise that was not saved" ||
  tl_fail "the next start does not name the recovered exercise: $note"

# 4. A second korvale on a working directory in use is refused.
rm -f "$TL_TMP"/status "$TL_TMP"/stty.after "$TL_TMP"/done "$TL_TMP"/korvale.pid
tl_start 80 25
tl_wait_for "$TL_SOFT_KEYS"
second=$("$korvale" --dir "$work" </dev/null 2>&1 >/dev/null)
status=$?
[ "$status" = 1 ] || tl_fail "a second korvale ended with $status"
echo "$second" | grep -qF "korvale: another korvale is running in the working directory $work" ||
  tl_fail "the second korvale said: $second"
tl_keys F10
tl_wait_for "EXIT KORVALE AND RETURN TO DOS?"
tl_keys y
[ "$(tl_status)" = 0 ] || tl_fail "the first korvale did not exit normally"

# 5. The terminal itself goes away (the window closed, the connection dropped).
tmux -L "$TL_SOCK" kill-server >/dev/null 2>&1
rm -rf "$work/RECOVERY"
rm -f "$TL_TMP"/status "$TL_TMP"/stty.after "$TL_TMP"/done "$TL_TMP"/korvale.pid
tl_start 80 25
tl_wait_for "$TL_SOFT_KEYS"
tl_keys F1
tl_wait_for "NAVEX IDENT/No"
tl_keys 12 Right 5
tl_wait_for "1:     5"  # the labels stand from the start; the scale digit shows the ident was taken
tmux -L "$TL_SOCK" kill-server >/dev/null 2>&1
for ((i = 0; i < 100; i++)); do
  compgen -G "$work/RECOVERY/NAVEX12-*.DTA" >/dev/null && ! kill -0 "$TL_PID" 2>/dev/null && break
  sleep 0.05
done
compgen -G "$work/RECOVERY/NAVEX12-*.DTA" >/dev/null || tl_fail "no recovery file after the terminal went away"
kill -0 "$TL_PID" 2>/dev/null && tl_fail "korvale still runs after its terminal went away"
[ -e "$work/G.BLD" ] && tl_fail "G.BLD is left after the terminal went away"
echo "ok: hang-up recovery"
