#!/usr/bin/env bash
# The interpolation exercise in a real terminal (tmux, 80x25): SELECT an
# exercise, F8, NEW with typed fixes, the save, PRINT into a file: printer;
# CHANGE hands the terminal to a stand-in editor that changes the stored list,
# and PRINT again shows the change; `korvale ipex` on the saved file gives the
# same bytes as the printout.
# Run as: bash ipex_tmux.sh KORVALE BLDTOOL
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"

# The worked example in NM (the fixes are measured on a 1:500000 map).
printf '"07",1,3,270,20,100,"10:00:00",5,4\r\n360,13.5\r\n90,19.98\r\n200,10.8\r\n' >"$TL_WORK/A/NAVEX07.DTA"

# The stand-in editor: it records its arguments and the terminal settings it
# was given, shows itself, waits for Return and moves CHURCH to 40 mm.
editor="$TL_TMP/stand-in editor"
cat >"$editor" <<'EOF'
#!/usr/bin/env bash
here=$(dirname "$0")
printf '%s\n' "$@" >"$here/editor.args"
stty -g >"$here/editor.stty"
file=${!#}
printf 'STAND-IN EDITOR ON %s\n' "$(basename "$file")"
read -r _
sed -i 's/"CHURCH", 20.00/"CHURCH", 40.00/' "$file"
EOF
chmod +x "$editor"
ln -s "$editor" "$TL_TMP/stand-in"
printer="$TL_TMP/printer.out"
TL_ENV=("KORVALE_PRINTER=file:$printer" "KORVALE_EDITOR=$TL_TMP/stand-in --line 3")
tl_start 80 25
tl_wait_for "$TL_SOFT_KEYS"

# SELECT the NAVEX exercise in the main menu: its flight plan, the main menu.
tl_select_only_exercise 5

# F8: the IPEX-mode menu. NEW asks for the map scale of the fixes.
tl_keys F8
tl_wait_for "$TL_IPEX_SOFT_KEYS"
tl_keys F1
tl_wait_for "MAP SCALE 1:"
[ "$(tl_row 12)" = "                             MAP SCALE 1:" ] || tl_fail "map scale prompt: \"$(tl_row 12)\""
tl_keys -l 500000
tl_keys Enter
tl_wait_for "NEXT FIX :"
[ "$(tl_row 2)" = "** START **" ] || tl_fail "row 2: \"$(tl_row 2)\""
[ "$(tl_row 25)" = "      ENTER DESCRIPTION OF FIX. AT END OF LEG ENTER TP OR FP RESPECTIVLY" ] ||
  tl_fail "row 25: \"$(tl_row 25)\""
tl_keys -l CHURCH
tl_keys Enter
tl_wait_for "DISTANCE ON MAP FROM START TO CHURCH (mm):"
tl_keys -l 20
tl_wait_for "(mm):              20"
line=$(tl_row 4)
[ "${line:0:42}" = "DISTANCE ON MAP FROM START TO CHURCH (mm):" ] || tl_fail "row 4: \"$line\""
[ "${line:56:2}" = "20" ] || tl_fail "the distance does not stand in column 57: \"$line\""
tl_keys Enter
for answer in SPIRE 35.5 TP BRIDGE 37 tp MAST 12.35 FP; do
  tl_keys -l "$answer"
  tl_keys Enter
  sleep 0.1
done
tl_wait_for "SAVE THIS IPEX ON DISK? [Y/N]"
[ -f "$TL_WORK/IPEX07.TMP" ] || tl_fail "no IPEX07.TMP in the working directory"
tl_keys Y
tl_wait_for "SAVE THIS IPEX ON DRIVE  A:"
tl_keys Enter
tl_wait_for "$TL_IPEX_SOFT_KEYS"
stored="$TL_WORK/A/IPEX07.DTA"
expected=$'"07",500000,"SP",0\r\n"CHURCH", 20.00\r\n"SPIRE", 35.50\r\n"TP",0\r\n"BRIDGE", 37.00\r\n"TP",0\r\n"MAST", 12.35\r\n"FP",0\r'
[ "$(cat "$stored")" = "$expected" ] || tl_fail "the stored fix list reads: $(cat -A "$stored")"
[ ! -e "$TL_WORK/IPEX07.TMP" ] || tl_fail "IPEX07.TMP is still there after the save"

# PRINT: the answer sheet goes to the file printer; the list file is gone.
tl_keys F5
tl_wait_for "$TL_IPEX_SOFT_KEYS"
for ((i = 0; i < 100; i++)); do grep -q "FIX)" "$printer" 2>/dev/null && break; sleep 0.05; done
grep -q $'    CHURCH                                        8.18\r' "$printer" || tl_fail "no CHURCH at 8.18 in the printout"
grep -q $'    ( 3  FIX)\r' "$printer" || tl_fail "no fix count in the printout"
[ ! -e "$TL_WORK/IPEXLST.TMP" ] || tl_fail "IPEXLST.TMP left after the printout"
first=$(stat -c %s "$printer")

# Without a stand-in editor (a Windows program cannot run the script above):
# the batch command gives the bytes of the first printout.
if [ "${TL_NO_EDITOR:-}" = 1 ]; then
  (cd "$TL_WORK" && "$TL_KORVALE" ipex --cp437 A/IPEX07.DTA >"$TL_TMP/batch.out") || tl_fail "korvale ipex failed"
  cmp -s "$TL_TMP/batch.out" "$printer" || tl_fail "korvale ipex differs from the printout"
else
  # CHANGE: the stand-in editor gets the terminal, with the settings as they were before korvale.
  tl_keys F4
  tl_wait_for "STAND-IN EDITOR ON IPEX07.DTA"
  tl_screen | grep -qF "VFR NAVIGATION EXERCISES" && tl_fail "the program's screen is still shown while the editor runs"
  # The editor works on a private copy (a folder of mode 0700 of korvale's own), never on the stored file.
  mapfile -t args <"$TL_TMP/editor.args"
  [ "${#args[@]}" = 3 ] && [ "${args[0]}" = "--line" ] && [ "${args[1]}" = 3 ] ||
    tl_fail "editor arguments: $(cat "$TL_TMP/editor.args")"
  copy=${args[2]}
  [ "$(basename "$copy")" = IPEX07.DTA ] && [ "$copy" != "$stored" ] || tl_fail "the editor got $copy"
  [ "$(stat -c '%a %u' "$(dirname "$copy")")" = "700 $(id -u)" ] || tl_fail "the copy's folder: $(stat -c '%a %u' "$(dirname "$copy")")"
  [ "$(cat "$TL_TMP/editor.stty")" = "$(cat "$TL_TMP/stty.before")" ] ||
    tl_fail "the editor got the terminal settings $(cat "$TL_TMP/editor.stty"), not $(cat "$TL_TMP/stty.before")"
  tl_keys Enter
  tl_wait_for "$TL_IPEX_SOFT_KEYS"
  tl_wait_for "VFR NAVIGATION EXERCISES"  # the screen is drawn again
  [ ! -e "$copy" ] || tl_fail "the editor's copy is left at $copy"
  grep -q '"CHURCH", 40.00' "$stored" || tl_fail "the edit did not reach the stored list: $(cat -A "$stored")"
  tl_screen | grep -qF "STAND-IN EDITOR" && tl_fail "the editor's text is still on the screen"

  # PRINT again shows the change; the batch command gives the same bytes.
  tl_keys 5
  for ((i = 0; i < 100; i++)); do [ "$(stat -c %s "$printer")" -gt "$first" ] && grep -c "FIX)" "$printer" | grep -q 2 && break; sleep 0.05; done
  tail -c +$((first + 1)) "$printer" >"$TL_TMP/second.out"
  grep -q $'    CHURCH                                       11.37\r' "$TL_TMP/second.out" ||
    tl_fail "the second printout does not show CHURCH at 11.37: $(grep CHURCH "$TL_TMP/second.out")"
  (cd "$TL_WORK" && "$TL_KORVALE" ipex --cp437 A/IPEX07.DTA >"$TL_TMP/batch.out") || tl_fail "korvale ipex failed"
  cmp -s "$TL_TMP/batch.out" "$TL_TMP/second.out" || tl_fail "korvale ipex differs from the printout"
fi

tl_keys F10
tl_wait_for "EXIT KORVALE AND RETURN TO DOS?"
tl_keys n
tl_wait_for "$TL_IPEX_SOFT_KEYS"
tl_exit_yes
echo "PASS"
