#!/usr/bin/env bash
# Fatal and ending signals: the terminal settings come back unchanged and the
# status tells the signal (128 + number). A sanitizer build reports faults
# itself and ends with its own status, so there only a failure is required.
source "$(dirname "$0")/tmux_lib.bash"
korvale=$1
sanitized=no
ldd "$korvale" 2>/dev/null | grep -q 'libasan\|libubsan' && sanitized=yes
for sig in HUP SEGV ABRT BUS FPE QUIT; do
  tl_setup "$korvale"
  tl_start 80 25
  tl_wait_for "$TL_SOFT_KEYS"
  kill -s "$sig" "$TL_PID"
  status=$(tl_status)
  expected=$((128 + $(kill -l "$sig")))
  if [ "$sanitized" = yes ] && [ "$sig" != HUP ]; then
    [ "$status" != 0 ] || tl_fail "status 0 after SIG$sig"
  else
    [ "$status" = "$expected" ] || tl_fail "exit status $status after SIG$sig, expected $expected"
  fi
  tl_check_stty
  tl_cleanup
  echo "ok: SIG$sig (status $status)"
done
