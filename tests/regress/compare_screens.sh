#!/usr/bin/env bash
# compare_screens.sh BASE_KORVALE NEW_KORVALE [OUTDIR]
#
# Drives both binaries through the same key sequences in tmux at 80x25 and
# compares the screens cell for cell, colours included (capture-pane -e):
# the first start (start-up notes), NEW with a full exercise and its save,
# PRINT and FORM, FP.PEN to the penalty report, SELECT and load, IPEX NEW,
# PRINT and SELECT, CLEAR and the exit question. Each binary runs in the same
# working directory path with the same environment. The files the run leaves
# (exercise files, printouts) are compared too.
#
# Output: OUTDIR/base/NN-name.txt and OUTDIR/new/NN-name.txt, the differing
# screens listed in OUTDIR/summary.txt; exit status 0 when all are equal.
set -uo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 BASE_KORVALE NEW_KORVALE [OUTDIR]" >&2
  exit 2
fi
BASE=$(realpath -- "$1") || exit 2
NEW=$(realpath -- "$2") || exit 2
OUT=${3:-$(mktemp -d /tmp/korvale-screens.XXXXXX)}
mkdir -p "$OUT" || exit 2
OUT=$(realpath -- "$OUT")
command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 2; }
FONT=${KORVALE_FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf}

T=$(mktemp -d /tmp/korvale-scr-work.XXXXXX)
SOCK="korvale-cmp-$$"
trap 'tmux -L "$SOCK" kill-server >/dev/null 2>&1; rm -rf "$T"' EXIT
unset TMUX

SOFT="1NEW    2AUTO   3SELECT 4CHANGE 5PRINT  6FORM   7FP.PEN 8IPEX   9CLEAR  0DOS"
ISOFT="1NEW    2       3SELECT 4CHANGE 5PRINT  6       7       8NAVEX  9CLEAR  0DOS"

screen() { tmux -L "$SOCK" capture-pane -p -t korvale "$@" 2>/dev/null; }
keys() { tmux -L "$SOCK" send-keys -t korvale "$@"; }
# wait_for TEXT [SECONDS]: until the screen shows TEXT; a timeout is noted, not fatal.
wait_for() {
  local text=$1 limit=${2:-8} i
  for ((i = 0; i < limit * 20; i++)); do
    screen | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  echo "timeout waiting for: $text" >>"$RES/log"
  return 1
}
# wait_gone TEXT [SECONDS]: until the screen no longer shows TEXT.
wait_gone() {
  local text=$1 limit=${2:-8} i
  for ((i = 0; i < limit * 20; i++)); do
    screen | grep -qF -- "$text" || return 0
    sleep 0.05
  done
  echo "timeout waiting for the end of: $text" >>"$RES/log"
  return 1
}
# snap NAME: the screen once it has stood still for 0.4 s, with its colours.
N=0
snap() {
  local a b i
  a=$(screen -e)
  for ((i = 0; i < 20; i++)); do
    sleep 0.4
    b=$(screen -e)
    [ "$a" = "$b" ] && break
    a=$b
  done
  N=$((N + 1))
  # The free space of the drive changes from run to run.
  printf '%s\n' "$b" | sed -E 's/[0-9]+ Bytes free/N Bytes free/' >"$RES/$(printf '%02d' "$N")-$1.txt"
}

start() {  # start BINARY ARGS...: korvale in a fresh session, in $T/work
  local bin=$1; shift
  tmux -L "$SOCK" kill-server >/dev/null 2>&1
  rm -f "$T/status"
  tmux -L "$SOCK" -f /dev/null new-session -d -s korvale -x 80 -y 25 \
    -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 -e TZ=UTC -e SOURCE_DATE_EPOCH=1700000000 -e "KORVALE_FONT=$FONT" \
    -e "HOME=$T/home" -e "XDG_DATA_HOME=$T/home/.local/share" \
    bash -c 'cd "$0" && "$@"; echo $? >"'"$T"'/status"; sleep 60' "$T/work" "$bin" "$@"
}
stop() {
  local i
  for ((i = 0; i < 100; i++)); do [ -e "$T/status" ] && break; sleep 0.05; done
  echo "status $(cat "$T/status" 2>/dev/null || echo none)" >>"$RES/log"
  tmux -L "$SOCK" kill-server >/dev/null 2>&1
}

run_scenario() {
  local bin=$1
  RES=$2
  N=0
  mkdir -p "$RES"
  : >"$RES/log"
  rm -rf "$T/work" "$T/home"
  mkdir -p "$T/work" "$T/home"

  # The first start: the default working directory is made, the notes say so.
  start "$bin"
  wait_for "$SOFT"
  snap first-start
  keys Enter
  snap first-start-after-key
  keys F10
  wait_for "EXIT KORVALE AND RETURN TO DOS?" 3 || keys F10
  wait_for "EXIT KORVALE AND RETURN TO DOS?"
  snap first-start-exit
  keys y
  stop

  # A working directory of its own, exercises on drive A:.
  rm -rf "$T/work"
  "$bin" init "$T/work" >/dev/null 2>&1
  printf '"11",500000,11,270,20,100,"10:00:00",5,4\r\n360,20\r\n45,15\r\n90,22\r\n135,18\r\n180,25\r\n225,12\r\n270,30\r\n315,16\r\n10,14\r\n200,19\r\n100,21\r\n' >"$T/work/A/NAVEX11.DTA"
  printf '"#5",50000,4,270,15,90,"10:30:00",5,10\r\n45,123.5\r\n130,88\r\n280,97\r\n10,60\r\n' >"$T/work/A/NAVEX#5.DTA"
  start "$bin" --dir "$T/work"
  wait_for "$SOFT"
  snap menu

  # NEW: general data, leg table, flight plan, save.
  keys F1
  wait_for "FLYING TIME FOR RETURN FLIGHT"
  snap new-general
  for value in 07 500000 2 100 270 20 10:00 5 4; do
    keys -l "$value"
    keys Right
  done
  wait_for "ALL DATA CORRECT ? [Y/N]"
  snap new-general-filled
  keys y
  wait_for "* LEG  3  *"
  snap new-legs
  keys -l 360; keys Right; keys -l 50; keys Down; keys -l 74; keys Left; keys -l 90
  keys Right Right; keys -l 200; keys Right; keys -l 40; keys Down
  wait_for "ALL DATA CORRECT ? [Y/N]"
  snap new-legs-filled
  keys Y
  wait_for "EST LANDINGTIME"
  wait_for "ON DISK? [Y/N]"
  snap flight-plan
  keys Y
  wait_for "SAVE THIS NAVEX ON DRIVE A:"
  snap save-drive
  keys Enter
  wait_for "$SOFT"
  snap after-save

  # PRINT and FORM of the exercise in memory (the default printer: PDFs).
  keys F5
  sleep 1
  wait_for "$SOFT"
  snap after-print
  keys F6
  sleep 1
  wait_for "$SOFT"
  snap after-form

  # FP.PEN: a student's plan, the question, the report.
  keys F7
  wait_for "TIME SCHEDULE"
  snap fppen-table
  keys 360 Right 348 Right 98 Right 8 Right 16 Right
  keys 90 Right 87 Right 120 Right 10 Right 3 Right
  keys 200 Right 211 Right 91.4 Right 7 Right 13
  snap fppen-typed
  keys Down
  wait_for "ALL DATA CORRECT ? [Y/N]"
  snap fppen-question
  keys Y
  wait_for "TOTAL PENALTIES FOR PREPARATION OF FLIGHT PLAN:"
  wait_for "$SOFT"
  snap fppen-report

  # SELECT: the list of drive A:, the third file (11 legs), its plan.
  keys F3
  wait_for "RETRIVE NAVEX FROM DRIVE A:"
  snap select-drive
  keys Enter
  wait_for "THESE NAVEX ARE STORED ON A:"
  snap select-list
  keys Right Right
  snap select-list-right
  keys Enter
  wait_for "EST LANDINGTIME" 10
  snap select-plan
  wait_for "$SOFT"
  snap select-menu
  # FP.PEN on the 11 legs: more than its table has rows for.
  keys F7
  wait_for "FP.PEN MARKS NOT MORE THAN"
  snap fppen-11-legs
  wait_gone "FP.PEN MARKS NOT MORE THAN" 15
  wait_for "$SOFT"
  snap fppen-11-legs-after
  # ... and the worked example again, for IPEX.
  keys F3
  wait_for "RETRIVE NAVEX FROM DRIVE A:"
  keys Enter
  wait_for "THESE NAVEX ARE STORED ON A:"
  keys Enter
  wait_for "EST LANDINGTIME" 10
  wait_for "$SOFT"
  snap select-first

  # IPEX: NEW, save, PRINT, SELECT, back.
  keys F8
  wait_for "$ISOFT"
  snap ipex-menu
  keys F1
  sleep 0.5
  if screen | grep -qF "MAP SCALE 1:"; then
    snap ipex-map-scale
    keys -l 500000
    keys Enter
  fi
  wait_for "NEXT FIX :"
  snap ipex-start
  keys -l CHURCH
  keys Enter
  wait_for "DISTANCE ON MAP FROM START TO CHURCH"
  keys -l 20
  snap ipex-distance
  keys Enter
  for answer in SPIRE 35.5 TP BRIDGE 37 tp MAST 12.35 FP; do
    keys -l "$answer"
    keys Enter
    sleep 0.15
  done
  wait_for "SAVE THIS IPEX ON DISK? [Y/N]"
  snap ipex-save-question
  keys Y
  wait_for "SAVE THIS IPEX ON DRIVE  A:"
  snap ipex-save-drive
  keys Enter
  wait_for "$ISOFT"
  snap ipex-saved
  keys F5
  sleep 1
  wait_for "$ISOFT"
  snap ipex-print
  keys F3
  sleep 0.5
  snap ipex-select
  keys Enter
  sleep 0.5
  snap ipex-select-list
  keys Enter
  sleep 1
  snap ipex-selected
  wait_for "$ISOFT"
  keys F8
  wait_for "$SOFT"
  snap back-to-navex

  # CLEAR, DOS: N, then Y.
  keys F9
  sleep 0.5
  snap clear
  wait_for "$SOFT"
  keys F10
  wait_for "EXIT KORVALE AND RETURN TO DOS?"
  snap exit-question
  keys n
  wait_for "$SOFT"
  snap exit-no
  keys F10
  wait_for "EXIT KORVALE AND RETURN TO DOS?"
  keys y
  stop

  # What the run left in the working directory.
  (cd "$T/work" && find . -type f ! -name '*.lock' | LC_ALL=C sort | while IFS= read -r f; do
    printf '%s %s\n' "$(LC_ALL=C sed -E 's#/(CreationDate|ModDate) *\([^)]*\)#/\1()#g' "$f" | sha256sum | cut -c1-16)" "$f"
  done) >"$RES/files"
}

run_scenario "$BASE" "$OUT/base"
run_scenario "$NEW" "$OUT/new"

: >"$OUT/summary.txt"
nscreens=0; ndiff=0
for f in "$OUT"/base/*.txt "$OUT"/new/*.txt; do
  name=$(basename "$f")
  case " ${seen:-} " in *" $name "*) continue ;; esac
  seen="${seen:-} $name"
  nscreens=$((nscreens + 1))
  if ! cmp -s "$OUT/base/$name" "$OUT/new/$name"; then
    ndiff=$((ndiff + 1))
    echo "screen $name differs" >>"$OUT/summary.txt"
  fi
done
for f in log files; do
  cmp -s "$OUT/base/$f" "$OUT/new/$f" || { ndiff=$((ndiff + 1)); echo "$f differs" >>"$OUT/summary.txt"; }
done
echo "screens compared: $nscreens, differing: $ndiff (see $OUT/summary.txt)"
[ "$ndiff" -eq 0 ]
