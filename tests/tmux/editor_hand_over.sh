#!/usr/bin/env bash
# CHANGE in IPEX mode hands the terminal to the editor and takes it back:
# 1. an editor that leaves a scroll region with origin mode, insert mode,
#    no automatic margins and the keypad's application mode behind: korvale
#    resets them, draws its whole screen, and leaves them reset at its exit;
# 2. an editor that stops itself (SIGSTOP): korvale gives the terminal back
#    and stops too, as a shell would; continued, both go on and the edit is
#    kept.
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
printf '"07",1,3,270,20,100,"10:00:00",5,4\r\n360,13.5\r\n90,19.98\r\n200,10.8\r\n' >"$TL_WORK/A/NAVEX07.DTA"
printf '"07",1,"SP",0\r\n"FP",0\r\n' >"$TL_WORK/A/IPEX07.DTA"

modes() {
  tmux -L "$TL_SOCK" display -p -t korvale \
    'origin=#{origin_flag} insert=#{insert_flag} region=#{scroll_region_upper}-#{scroll_region_lower} wrap=#{wrap_flag} keypad=#{keypad_flag} cursorkeys=#{keypad_cursor_flag}'
}
reset_modes="origin=0 insert=0 region=0-24 wrap=1 keypad=0 cursorkeys=0"

cat >"$TL_TMP/messy" <<'EOF2'
#!/usr/bin/env bash
printf '\033[5;10r\033[?6h\033[4h\033[?7l\033[?1h\033='
printf 'MESSY EDITOR\n'
read -r _
EOF2
cat >"$TL_TMP/stopper" <<'EOF2'
#!/usr/bin/env bash
printf 'STOPPING EDITOR\n'
kill -STOP $$
printf '"CONTINUED",0\r\n' >>"${!#}"
EOF2
chmod +x "$TL_TMP/messy" "$TL_TMP/stopper"

start_in_ipex_mode() {
  rm -f "$TL_TMP"/status "$TL_TMP"/stty.after "$TL_TMP"/done "$TL_TMP"/korvale.pid "$TL_TMP"/stopped
  TL_ENV=("KORVALE_EDITOR=$1")
  tl_start 80 25
  tl_wait_for "$TL_SOFT_KEYS"
  tl_keys F3
  tl_wait_for "RETRIVE NAVEX FROM DRIVE"
  tl_keys Enter
  tl_wait_for "THESE NAVEX ARE STORED ON"
  tl_keys Enter
  tl_wait_for "EST LANDINGTIME"
  tl_wait_for "$TL_SOFT_KEYS"
  tl_keys F8
  tl_wait_for "$TL_IPEX_SOFT_KEYS"
}

# 1. The messy editor.
start_in_ipex_mode "$TL_TMP/messy"
tl_keys F4
tl_wait_for "MESSY EDITOR"
[ "$(modes)" != "$reset_modes" ] || tl_fail "the stand-in editor did not set its modes"
tl_keys Enter
tl_wait_row 25 "$TL_IPEX_SOFT_KEYS"
tl_row 1 | grep -q "═" || tl_fail "row 1 is not korvale's after the editor: $(tl_row 1)"
[ "$(modes)" = "$reset_modes" ] || tl_fail "modes after the editor: $(modes)"
tl_keys F10
tl_wait_for "EXIT KORVALE AND RETURN TO DOS?"
tl_keys y
[ "$(tl_status)" = 0 ] || tl_fail "korvale ended with $(tl_status)"
tl_check_stty
[ "$(modes)" = "$reset_modes" ] || tl_fail "modes after korvale's exit: $(modes)"
tmux -L "$TL_SOCK" kill-server >/dev/null 2>&1
echo "ok: modes an editor leaves are reset"

# 2. The editor that stops itself.
start_in_ipex_mode "$TL_TMP/stopper"
tl_keys F4
tl_wait_for "STOPPING EDITOR"
tl_wait_file stopped 5
grep -q '^State:.*T' "/proc/$TL_PID/status" || tl_fail "korvale did not stop with its editor"
[ "$(stty -F "$(tmux -L "$TL_SOCK" display -p -t korvale '#{pane_tty}')" -g)" = "$(cat "$TL_TMP/stty.before")" ] ||
  tl_fail "the terminal is not the shell's while korvale is stopped"
touch "$TL_TMP/go"  # the wrapper continues it with fg
tl_wait_row 25 "$TL_IPEX_SOFT_KEYS" 5
grep -q '"CONTINUED",0' "$TL_WORK/A/IPEX07.DTA" || tl_fail "the edit after the stop was not kept: $(cat -A "$TL_WORK/A/IPEX07.DTA")"
tl_keys F10
tl_wait_for "EXIT KORVALE AND RETURN TO DOS?"
tl_keys y
[ "$(tl_status)" = 0 ] || tl_fail "korvale ended with $(tl_status)"
tl_check_stty
echo "ok: an editor that stops itself"
