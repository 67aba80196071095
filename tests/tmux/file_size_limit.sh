#!/usr/bin/env bash
# Under a file size limit of 0 (ulimit -f 0, prlimit --fsize=0) every write
# of file data fails: a save shows "DISK NOT READY." and asks again instead
# of ending korvale ("File size limit exceeded"), and on the way out the
# exercise, which RECOVERY cannot take either, is written to standard error.
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
limited="$TL_TMP/limited-korvale"
printf '#!/usr/bin/env bash\nulimit -f 0\nexec %q "$@"\n' "$TL_KORVALE" >"$limited"
chmod +x "$limited"
TL_KORVALE=$limited
tl_start 80 25
tl_wait_for "$TL_SOFT_KEYS"
for step in F1 wait:"NAVEX IDENT/No" 07 Right 50000 Right 1 Right 90 Right 270 Right 15 Right 10:30 Right 5 Right \
  10 Right wait:"ALL DATA CORRECT" Y wait:"TT" 45 Right 123.5 Right 130 Right 88 Right wait:"ALL DATA CORRECT" Y \
  wait:"ON DISK? [Y/N]" Y wait:"SAVE THIS NAVEX ON DRIVE" Enter; do
  case $step in
    wait:*) tl_wait_for "${step#wait:}" ;;
    *) tl_keys "$step" ;;
  esac
done
tl_wait_for "DISK NOT READY."
kill -0 "$TL_PID" 2>/dev/null || tl_fail "korvale ended at the save"
[ -e "$TL_WORK/A/NAVEX07.DTA" ] && tl_fail "a file was written despite the limit"
kill -TERM "$TL_PID"
[ "$(tl_status)" = 143 ] || tl_fail "status $(tl_status) after SIGTERM"
tl_check_stty
tl_wait_for '"07",50000,2,270,15,90,"10:30:00",5,10'
tl_screen | grep -qF "the exercise in memory could not be saved" || tl_fail "no note of the lost recovery file"
tl_screen | grep -qxF '130,88' || tl_fail "the exercise's last line is not on standard error"
echo "ok: file size limit"
