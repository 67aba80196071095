#!/usr/bin/env bash
# Leaving korvale gives the shell its screen back as it was, the cursor where
# it stood: what the shell writes next comes below its last line, not over
# its first ones (the alternate screen keeps the cursor from before the start).
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
cat >"$TL_TMP/shell.sh" <<'SCRIPT'
#!/usr/bin/env bash
seq 1 30
"$1" --dir "$2"
echo "AFTER KORVALE"
sleep 60
SCRIPT
tmux -L "$TL_SOCK" -f /dev/null new-session -d -s korvale -x 80 -y 25 \
  "bash $TL_TMP/shell.sh $TL_KORVALE $TL_WORK" || tl_fail "cannot start tmux"
tl_wait_for "$TL_SOFT_KEYS"
tl_keys F10
tl_wait_for "EXIT KORVALE AND RETURN TO DOS?"
tl_keys Y
tl_wait_for "AFTER KORVALE"
screen=$(tl_screen)
after=$(grep -n -m1 '^AFTER KORVALE' <<<"$screen" | cut -d: -f1)
last=$(grep -n -m1 '^30$' <<<"$screen" | cut -d: -f1)
[ -n "$last" ] || tl_fail "the shell's last line before korvale is gone"
[ "$after" = $((last + 1)) ] || tl_fail "the shell goes on at row $after, not below its last line (row $last)"
echo "ok: the shell goes on below its last line"
