#!/usr/bin/env bash
# PRINT, FORM and IPEX PRINT into the default printer: each printout is a
# PDF in PRINTOUT/ named by its exercise and kind, and row 24 says where it
# went once the menu is back. A printer that fails says why on row 24 beside
# the printer window.
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
unset KORVALE_PRINTER

printf '"07",50000,3,270,15,90,"10:30:00",5,10\r\n45,123.5\r\n130,88\r\n280,97\r\n' >"$TL_WORK/A/NAVEX07.DTA"
printf '"07",50000,"SP",0\r\n"CHURCH",20\r\n"TP",0\r\n"FP",0\r\n' >"$TL_WORK/A/IPEX07.DTA"

tl_start 80 25
tl_wait_for "$TL_SOFT_KEYS"
tl_select_only_exercise 10

expect_printout() {
  local key=$1 name=$2 soft_keys=$3
  tl_keys "$key"
  tl_wait_row 24 "Printout written to PRINTOUT/$name" 20
  [ -s "$TL_WORK/PRINTOUT/$name" ] || tl_fail "no $name: $(ls "$TL_WORK/PRINTOUT" 2>&1)"
  [ "$(tl_row 25)" = "$soft_keys" ] || tl_fail "row 25 reads \"$(tl_row 25)\""
}
expect_printout F5 NAVEX07-plan-0001.pdf "$TL_SOFT_KEYS"
tl_row 3 | grep -qF "NAVEX 07" || tl_fail "the flight-plan screen is not shown after PRINT: $(tl_row 3)"
expect_printout F6 NAVEX07-form-0001.pdf "$TL_SOFT_KEYS"
expect_printout F5 NAVEX07-plan-0002.pdf "$TL_SOFT_KEYS"
# The note goes with the next function.
tl_keys F9
tl_wait_row 24 ""
tl_keys F8
tl_wait_for "$TL_IPEX_SOFT_KEYS"
expect_printout F5 IPEX07-ipex-0001.pdf "$TL_IPEX_SOFT_KEYS"
[ "$(ls "$TL_WORK/PRINTOUT" | grep -c korvale-)" = 0 ] || tl_fail "an unnamed printout: $(ls "$TL_WORK/PRINTOUT")"
tl_keys F10
tl_wait_for "EXIT KORVALE AND RETURN TO DOS?"
tl_keys Y
[ "$(tl_status)" = 0 ] || tl_fail "korvale ended with status $(tl_status)"

# A printer that cannot print: the window, and the reason on row 24.
TL_ENV=("KORVALE_PRINTER=file:$TL_TMP/no such folder/printer.out")
tl_restart 80 25
tl_wait_for "$TL_SOFT_KEYS"
tl_select_only_exercise 10
tl_keys F5
tl_wait_for "PRINTER NOT READY. CHECK PRINTER AND TRY AGAIN"
tl_wait_for "$TL_SOFT_KEYS"
tl_row 24 | grep -qF "No such file or directory" || tl_fail "row 24 does not say why: \"$(tl_row 24)\""
tl_row 24 | grep -qF "printer.out" || tl_fail "row 24 does not name the printer: \"$(tl_row 24)\""

# A print service that does not answer.
TL_ENV=("KORVALE_PRINTER=lp:office" "CUPS_SERVER=127.0.0.1:9")
tl_restart 80 25
tl_wait_for "$TL_SOFT_KEYS"
tl_select_only_exercise 10
tl_keys F6
tl_wait_for "PRINTER NOT READY. CHECK PRINTER AND TRY AGAIN" 20
tl_wait_row 24 "Printer lp:office (the print service at 127.0.0.1:9 does not answer)" 10
echo "ok: printouts named and located on the screen"
