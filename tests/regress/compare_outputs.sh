#!/usr/bin/env bash
# compare_outputs.sh BASE_KORVALE NEW_KORVALE [OUTDIR]
#
# Runs the batch commands of two korvale binaries on the same few hundred
# exercise files and compares, for every command line, the exit status,
# standard output, standard error and the files the command wrote. The
# inputs are made here: classes of `korvale auto` (made by BASE), hand-made
# edge files (11 and 13 legs, # idents, no wind, wind from 360, long idents,
# distances such as 15.445, malformed files), fix lists, answers files, and
# the files of data/ and tests/golden/. Both binaries run in the same
# directory (reset before each run) with the same environment, so paths,
# times and fonts cannot differ.
#
# A few command lines run on NEW only (the `;` and tab answers files): their
# output must equal NEW's output for the comma file.
#
# Output: one line per differing command in OUTDIR/summary.txt (those that
# differ only as this round intends in OUTDIR/intended.txt), each with its
# diff in OUTDIR/diffs/; exit status 0 when nothing differs, 1 otherwise.
# OUTDIR defaults to a fresh temporary directory and is kept.
set -uo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 BASE_KORVALE NEW_KORVALE [OUTDIR]" >&2
  exit 2
fi
BASE=$(realpath -- "$1") || exit 2
NEW=$(realpath -- "$2") || exit 2
OUT=${3:-$(mktemp -d /tmp/korvale-compare.XXXXXX)}
mkdir -p "$OUT/diffs" || exit 2
OUT=$(realpath -- "$OUT")
HERE=$(cd "$(dirname "$0")" && pwd)
REPO=$(cd "$HERE/../.." && pwd)

FONT=${KORVALE_FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf}
[ -r "$FONT" ] || { echo "no font at $FONT (set KORVALE_FONT)" >&2; exit 2; }

# One environment for both binaries.
for v in $(env | sed -n 's/^\(KORVALE_[A-Z_0-9]*\)=.*/\1/p'); do unset "$v"; done
unset VISUAL EDITOR XDG_DATA_HOME NO_COLOR
export KORVALE_FONT=$FONT TZ=UTC LANG=C.UTF-8 LC_ALL=C.UTF-8 SOURCE_DATE_EPOCH=1700000000 TERM=xterm

T=$(mktemp -d /tmp/korvale-cmp-work.XXXXXX)
trap 'rm -rf "$T"' EXIT
P=$T/pristine   # the inputs, copied afresh for every run
W=$T/w          # where each run happens
mkdir -p "$P/in" "$P/home"

crlf() { printf '%s\r\n' "$@"; }

# ---- Inputs ----

# Classes of random exercises.
nclass=0
for spec in "1 36 90" "2 36 60" "3 36 120" "4 36 75" "5 36 105" "6 36 95" "7 36 65" "8 36 115" "9 12 80"; do
  set -- $spec
  "$BASE" auto --seed "$1" --count "$2" --tas "$3" --into "$P/in/c$1" >/dev/null 2>&1 ||
    { echo "auto failed on BASE for $spec" >&2; exit 2; }
  nclass=$((nclass + 1))
done

E=$P/in/edge
mkdir -p "$E"
legs() { local count=$1; shift; crlf "$@"; }
# name ident scale legs wind speed tas time start return, then the legs
edge() {
  local name=$1 head=$2; shift 2
  { crlf "$head"; crlf "$@"; } >"$E/$name"
}
edge NAVEX11.DTA '"11",500000,11,270,20,100,"10:00:00",5,4' 360,20 45,15 90,22 135,18 180,25 225,12 270,30 315,16 10,14 200,19 100,21
edge NAVEX13.DTA '"13",250000,13,300,15,90,"09:15:00",5,10' 10,40 40,35 80,50 120,45 160,30 200,28 240,60 280,33 320,41 350,29 20,37 170,44 300,52
edge NAVEX12.DTA '"12",1,12,200,25,110,"11:00:00",5,4' 90,10.5 180,12.25 270,9.75 0,11 45,8.5 135,7 225,6.5 315,9 100,10 200,10 300,10 30,10
edge NAVEX01.DTA '"01",50000,1,90,10,80,"08:00:00",0,0' 45,123.5
edge NAVEX02.DTA '"02",50000,2,180,30,60,"23:50:00",5,4' 0,200 180,200
edge 'NAVEX#5.DTA' '"#5",50000,4,270,15,90,"10:30:00",5,10' 45,123.5 130,88 280,97 10,60
edge 'NAVEX##.DTA' '"##",1,6,10,5,90,"00:00:00",5,4' 20,15.4 80,14.1 140,12.2 200,16.4 260,13.3 320,15.5
edge NAVEXZ0.DTA '"Z0",500000,3,0,0,100,"10:00:00",5,4' 360,50 90,74 200,40
edge NAVEXZ1.DTA '"Z1",500000,3,360,0,100,"10:00:00",5,4' 360,50 90,74 200,40
edge NAVEXW3.DTA '"W3",500000,3,360,25,100,"10:00:00",5,4' 360,50 90,74 200,40
edge NAVEXW0.DTA '"W0",500000,3,0,25,100,"10:00:00",5,4' 360,50 90,74 200,40
edge NAVEXLI.DTA '"LONGIDENTXYZ",500000,3,270,20,100,"10:00:00",5,4' 360,50 90,74 200,40
edge NAVEXL3.DTA '"ABC",500000,3,270,20,100,"10:00:00",5,4' 360,50 90,74 200,40
edge NAVEXD1.DTA '"D1",1,5,250,12,95,"14:00:00",5,4' 15,15.445 75,0.005 135,123.455 195,0 255,9.995
edge NAVEXD2.DTA '"D2",50000,4,90,20,70,"12:59:30",3,2' 0,15.445 359,22.25 1,33.125 180,44.875
edge NAVEXPT.DTA '"PT",100000,6,45,18,85,"07:45:00",5,4' 10,30 120,30 240,30 60,30 250,30 70,30
edge NAVEXST.DTA '"ST",1,3,90,55,60,"10:00:00",5,4' 90,10 270,10 180,10
edge NAVEXMN.DTA '"MN",50000,8,135,35,65,"23:00:00",99,99' 10,300 100,300 190,300 280,300 10,300 100,300 190,300 280,300
edge NAVEXHT.DTA '"HT",1,7,330,20,90,"00:00:00",5,4' 165,13.39999961853027 206,8.100000381469727 235,12.69999980926514 22,8 81,11.60000038146973 227,13.10000038146973 333,7.800000190734863
edge NAVEXLC.DTA '"lc",500000,3,270,20,100,"10:00:00",5,4' 360,50 90,74 200,40
printf '"\0331",500000,3,270,20,100,"10:00:00",5,4\r\n360,50\r\n90,74\r\n200,40\r\n' >"$E/NAVEXES.DTA"
printf '"07",500000,3,270,20,100,"10:00:00",5,4\n360,50\n90,74\n200,40\n' >"$E/NAVEXLF.DTA"
printf '"07",500000,3,270,20,100,"10:00:00",5,4\r\n360,50\r\n90,74\r\n200,40' >"$E/NAVEXNE.DTA"
printf '"07",500000,3,270,20,100,"10:00:00",5,4\r\n360,50\r\n90,74\r\n200,40\r\n' >"$E/navex07.dta"
# malformed or refused
mkdir -p "$P/in/bad"
B=$P/in/bad
: >"$B/EMPTY.DTA"
printf '"07",500000,3,270,20,100,"10:00:00",5,4\r\n360,50\r\n' >"$B/SHORT.DTA"
printf '"07",500000,3,270,20,100,"10:00:00",5,4\r\n360,abc\r\n90,74\r\n200,40\r\n' >"$B/TEXT.DTA"
printf '"07",500000,0,270,20,100,"10:00:00",5,4\r\n' >"$B/ZERO.DTA"
printf '"07",500000,14,270,20,100,"10:00:00",5,4\r\n' >"$B/LEGS14.DTA"
printf '"07",500000,3,270,20,100,"10:00:00",5,4\r\n360,-50\r\n90,74\r\n200,40\r\n' >"$B/NEG.DTA"
printf '"07",500000,3,270,20,100,"25:00:00",5,4\r\n360,50\r\n90,74\r\n200,40\r\n' >"$B/TIME.DTA"
printf '"07",500000,3,400,20,100,"10:00:00",5,4\r\n360,50\r\n90,74\r\n200,40\r\n' >"$B/WIND400.DTA"
printf '"07",500000,3,270,80,60,"10:00:00",5,4\r\n360,50\r\n90,74\r\n200,40\r\n' >"$B/STRONG.DTA"
printf '"07",500000,3,270,20,0,"10:00:00",5,4\r\n360,50\r\n90,74\r\n200,40\r\n' >"$B/TAS0.DTA"
printf '"07",0,3,270,20,100,"10:00:00",5,4\r\n360,50\r\n90,74\r\n200,40\r\n' >"$B/SCALE0.DTA"
printf '"07",500000,3,270,20,100,"10:00:00",5,4,9,9\r\n360,50,1\r\n90,74\r\n200,40\r\n' >"$B/EXTRA.DTA"
printf '\x00\x01\x02garbage\xff\xfe\r\n' >"$B/BINARY.DTA"
printf '"07,500000,3,270,20,100,"10:00:00",5,4\r\n360,50\r\n90,74\r\n200,40\r\n' >"$B/QUOTE.DTA"
printf '"07",500000,3,270,20,100,"10:00:00",5,4\r\n361,50\r\n90,74\r\n200,40\r\n' >"$B/TRACK361.DTA"
head -c 70000 /dev/zero | tr '\0' 'x' >"$B/BIG.DTA"
mkdir -p "$B/FOLDER.DTA"
cp "$REPO"/data/SETUP1.KVL "$REPO"/data/SETUP2.KVL "$REPO"/data/KVL_BKGR.BLD "$B/" 2>/dev/null
cp "$REPO"/tests/golden/*.txt "$B/" 2>/dev/null

# Fix lists beside their exercises (the NAVEX file of the first field's ident).
I=$P/in/ipex
mkdir -p "$I"
# fixlist NAVEXFILE: a fix list at a third and two thirds of each leg, a TP between legs.
fixlist() {
  awk -v RS='\r\n' -F, 'NR == 1 { printf "%s,%s,\"SP\",0\r\n", $1, $2; n = $3; next }
    NR - 1 <= n { d = $2 + 0
      printf "\"FIX %d A\", %.2f\r\n\"FIX %d B\", %.2f\r\n", NR - 1, d / 3, NR - 1, 2 * d / 3
      if (NR - 1 < n) printf "\"TP\",0\r\n" }
    END { printf "\"FP\",0\r\n" }' "$1"
}
for f in "$E"/NAVEX11.DTA "$E"/NAVEX13.DTA "$E"/NAVEX12.DTA "$E"/NAVEX01.DTA "$E"/NAVEX02.DTA "$E"/NAVEXD1.DTA \
  "$E"/NAVEXD2.DTA "$E"/NAVEXPT.DTA "$E"/NAVEXMN.DTA "$E"/NAVEXZ1.DTA "$E"/NAVEXW3.DTA "$E/NAVEX#5.DTA" \
  "$E/NAVEX##.DTA" "$P"/in/c1/NAVEX#*.DTA "$P"/in/c9/NAVEX#*.DTA; do
  base=$(basename "$f")
  id=${base#NAVEX}; id=${id%.DTA}
  cp "$f" "$I/$base"
  fixlist "$f" >"$I/IPEX$id.DTA"
done
printf '"07",500000,"SP",0\r\n"CHURCH", 20.00\r\n"SPIRE", 35.50\r\n"TP",0\r\n"RAILWAY BRIDGE", 37.00\r\n"WINDMILL ON THE HILL NORTH OF THE OLD RAILWAY STATION", 70.00\r\n"TP",0\r\n"MAST", 12.35\r\n"FP",0\r\n' >"$I/IPEX07.DTA"
printf '"07",500000,3,270,20,100,"10:00:00",5,4\r\n360,50\r\n90,74\r\n200,40\r\n' >"$I/NAVEX07.DTA"
printf '"07",1,"SP",0,"A",1.5\n"TP",0,"FINISH",0\r\n"B",2' >"$I/IPEX07-odd.DTA"
printf '"07",500000,"SP",0\r\n"A", 20.00\r\n"TP",0\r\n"B", 37.00\r\n"TP",0\r\n"C"' >"$I/IPEX07-cut.DTA"
printf '"07",50000,"SP",0\r\n"FP",0\r\n' >"$I/IPEX07-none.DTA"
printf '"07",500000,"SP",0\r\n"A", 999.00\r\n"FP",0\r\n' >"$I/IPEX07-far.DTA"
printf '"98",500000,"SP",0\r\n"A", 9.00\r\n"FP",0\r\n' >"$I/IPEX98.DTA"
: >"$I/IPEX97.DTA"
printf 'garbage\r\n' >"$I/IPEX96.DTA"
printf '"#4",1,"SP",0\r\n"A",3\r\n"FP",0\r\n' >"$I/IPEX#4.DTA"  # its NAVEX file is missing

# Answers files from BASE's plans: one student per exercise, headings and
# times off by a little, some cells empty.
answers_from_plan() {  # CSV of plan --csv on stdin; $1: with the exercise column (1/0)
  awk -F, -v ex="$1" 'NR == 1 { if (ex) print "exercise,student,leg,tt,th,gs,minutes,seconds"
                                else print "student,leg,tt,th,gs,minutes,seconds"; next }
    { split($15, t, ":"); off = (NR * 7) % 11 - 5; th = ($13 + off + 360) % 360
      m = t[1] + 0; s = (t[2] + (NR % 5) * 13) % 60
      if (NR % 17 == 0) th = ""
      if (NR % 19 == 0) s = ""
      if (!($2 in seen)) seen[$2] = ++students
      name = "Student " $2; if (seen[$2] % 3 == 0) name = "\"Berg, " $2 "\""
      if (ex) printf "%s,", $2
      printf "%s,%s,%s,%s,%s,%s,%s\n", name, $10, $11, th, $14, m, s }'
}
for c in c1 c2 c3 c9; do
  (cd "$P/in" && "$BASE" plan --csv $c/NAVEX#*.DTA) | answers_from_plan 1 >"$P/in/$c-answers.csv"
  sed 's/,/;/g' "$P/in/$c-answers.csv" | sed 's/"Berg; \([^"]*\)"/"Berg, \1"/' >"$P/in/$c-answers-semi.csv"
  tr ',' '\t' <"$P/in/$c-answers.csv" | sed 's/"Berg\t \([^"]*\)"/"Berg, \1"/' >"$P/in/$c-answers-tab.csv"
done
for f in NAVEX11 NAVEX13 NAVEX12 NAVEX01 NAVEXD1 NAVEXPT NAVEX#5 NAVEXZ1; do
  (cd "$P/in" && "$BASE" plan --csv "edge/$f.DTA") | answers_from_plan 0 >"$P/in/$f-answers.csv"
done
{ echo "student,leg,th,minutes,seconds"; echo "Åsa Öberg,1,350,8,20"; echo "Åsa Öberg,2,085,10,7"
  echo "Åsa Öberg,3,200,7,5"; printf 'Ctl\033Name,1,1,1,1\n'; } >"$P/in/07-answers.csv"
cp "$I/NAVEX07.DTA" "$P/in/NAVEX07.DTA"
{ echo "student,leg,th,minutes,seconds"; echo "A,1,400,8,20"; echo "A,2,085,60,7"; echo "B,x,1,1,1"
  for i in $(seq 1 40); do echo "C$i,1,abcdef,1,1"; done; } >"$P/in/bad-answers.csv"
echo "student,leg,minutes" >"$P/in/badhead-answers.csv"
printf 'exercise,student,leg,th,minutes,seconds\n#ZZ,X,1,1,1,1\n' >"$P/in/unknown-answers.csv"

# A working directory of its own settings (page length 40, feed T).
"$BASE" init "$P/wd" >/dev/null 2>&1
printf 'T\r\n40\r\n0\r\nM\r\n' >"$P/wd/SETUP2.KVL"

nfiles=$(find "$P/in" -type f | wc -l)
# All inputs far in the past, the stamp after them: what a run writes is newer
# than the stamp even on a file system of coarse times.
find "$P" -exec touch -h -d '2000-01-01 00:00:00' {} +

# ---- Running ----

# $W is copied afresh only after a run that wrote, changed or removed
# something (most runs only write to standard output).
W_DIRTY=1
W_ENTRIES=0
reset_w() {
  if [ "$W_DIRTY" = 1 ]; then
    rm -rf "$W"
    cp -a "$P" "$W"
    touch -d '2001-01-01 00:00:00' "$W/.stamp"
    W_ENTRIES=$(cd "$W" && find . | wc -l)
  fi
}

# The PDF fields that may vary from run to run.
normalize() {
  if [ "$(head -c 5 "$1" 2>/dev/null)" = "%PDF-" ]; then
    LC_ALL=C sed -E 's#/(CreationDate|ModDate) *\([^)]*\)#/\1()#g; s#/ID *\[[^]]*\]#/ID[]#g' "$1"
  else
    cat "$1"
  fi
}

# run_one BINARY COMMAND RESULTDIR: runs `korvale COMMAND` (a shell text, $K
# is the binary) in $W.
run_one() {
  local bin=$1 cmd=$2 res=$3
  reset_w
  mkdir -p "$res"
  (cd "$W" && export HOME="$W/home" K="$bin" && timeout 20 bash -c "$cmd" \
    >"$res/stdout.raw" 2>"$res/stderr" </dev/null)
  echo $? >"$res/status"
  # A sanitizer build's reports, whichever side and case they come from.
  if grep -qE 'ERROR: (Address|Leak|Memory|Thread)Sanitizer|runtime error:|SUMMARY: [A-Za-z]*Sanitizer' "$res/stderr"; then
    { echo "### $bin: $cmd"; cat "$res/stderr"; } >>"$OUT/sanitizer.txt"
  fi
  normalize "$res/stdout.raw" >"$res/stdout"
  rm -f "$res/stdout.raw"
  # Files made or changed, and how many entries there are.
  (cd "$W" && find . -newer .stamp ! -name .stamp ! -type d | LC_ALL=C sort | while IFS= read -r f; do
    if [ -f "$f" ]; then printf '%s %s\n' "$(normalize "$f" | sha256sum | cut -c1-16)" "$f"
    else printf 'other %s\n' "$f"; fi
  done) >"$res/files"
  (cd "$W" && find . | wc -l) >"$res/entries"
  W_DIRTY=0
  if [ -s "$res/files" ] || [ "$(cat "$res/entries")" != "$W_ENTRIES" ]; then W_DIRTY=1; fi
  case $cmd in *'>'*|*ln\ *|*ulimit*) W_DIRTY=1 ;; esac
}

# The differences this round brings on purpose, taken out of both sides to
# tell them from the others: printout names keep a # of the ident (BASE
# wrote _), marking printouts are named by the student too.
# Also: batch --print into a new default working directory makes it whole,
# with its default files, and says so (BASE made PRINTOUT alone).
intended() {
  perl -pe 's{((?:NAVEX|IPEX)[^\s/]*?)-(plan|form|mark|ipex)-}{(my $x = $1) =~ tr/#/_/; "$x-$2-"}ge;
            s{-mark-\S*?-(\d{4})\.}{-mark-$1.}g' "$1" |
    grep -v -e '^korvale: made the working directory .* with the default files' \
      -e '^[0-9a-f]* \./home/\.local/share/korvale/\(KVL_BKGR\.BLD\|KVL_NMNU\.BLD\|SETUP1\.KVL\|SETUP2\.KVL\)$'
}
intended_only() {  # DIR1 DIR2: equal once the intended differences are out
  local part
  for part in status stderr stdout; do
    cmp -s <(intended "$1/$part") <(intended "$2/$part") || return 1
  done
  cmp -s <(intended "$1/files" | LC_ALL=C sort) <(intended "$2/files" | LC_ALL=C sort)
}

ncases=0; ndiff=0; nnewonly=0; nintended=0
: >"$OUT/summary.txt"; : >"$OUT/cases.txt"; : >"$OUT/intended.txt"

# case NAME COMMAND: the same command on both binaries.
case_() {
  local name=$1 cmd=$2
  ncases=$((ncases + 1))
  local id
  id=$(printf '%04d' "$ncases")
  printf '%s %s: %s\n' "$id" "$name" "$cmd" >>"$OUT/cases.txt"
  run_one "$BASE" "$cmd" "$T/r/base"
  run_one "$NEW" "$cmd" "$T/r/new"
  if ! diff -r "$T/r/base" "$T/r/new" >/dev/null 2>&1; then
    local list=summary.txt why=""
    if intended_only "$T/r/base" "$T/r/new"; then
      why="printout names, default working directory: "
    elif [ "$name" = mark-bad ] && cmp -s "$T/r/base/status" "$T/r/new/status" &&
      cmp -s "$T/r/base/stdout" "$T/r/new/stdout" && cmp -s "$T/r/base/files" "$T/r/new/files"; then
      why="answers errors cut or summed up (review): "  # only standard error differs
    fi
    if [ -n "$why" ]; then
      list=intended.txt; nintended=$((nintended + 1))
    else
      ndiff=$((ndiff + 1))
    fi
    printf '%s %s: %s%s\n' "$id" "$name" "$why" "$cmd" >>"$OUT/$list"
    {
      echo "### $cmd"
      for part in status stderr stdout files entries; do
        if ! cmp -s "$T/r/base/$part" "$T/r/new/$part"; then
          echo "--- $part (base < > new)"
          diff -a "$T/r/base/$part" "$T/r/new/$part" | head -60
        fi
      done
    } >"$OUT/diffs/$id.diff"
    cp -a "$T/r" "$OUT/diffs/$id"  # both sides whole
  fi
  rm -rf "$T/r"
}

# case_new_only NAME COMMAND REFERENCE: COMMAND on NEW must give what
# REFERENCE gives on NEW.
case_new_only() {
  local name=$1 cmd=$2 ref=$3
  ncases=$((ncases + 1)); nnewonly=$((nnewonly + 1))
  local id
  id=$(printf '%04d' "$ncases")
  printf '%s %s (new only): %s == %s\n' "$id" "$name" "$cmd" "$ref" >>"$OUT/cases.txt"
  run_one "$NEW" "$ref" "$T/r/base"
  run_one "$NEW" "$cmd" "$T/r/new"
  if ! diff -r "$T/r/base" "$T/r/new" >/dev/null 2>&1; then
    ndiff=$((ndiff + 1))
    printf '%s %s (new only): korvale %s (against %s)\n' "$id" "$name" "$cmd" "$ref" >>"$OUT/summary.txt"
    { echo "### $cmd against $ref"; diff -r "$T/r/base" "$T/r/new" | head -80; } >"$OUT/diffs/$id.diff"
  fi
  rm -rf "$T/r"
}

K='"$K"'
cd "$P" || exit 2
allfiles=$(cd "$P" && find in/c* in/edge -name '*.DTA' -o -name '*.dta' | LC_ALL=C sort)
badfiles=$(cd "$P" && find in/bad -mindepth 1 -maxdepth 1 | LC_ALL=C sort)

q() { printf '%q' "$1"; }

# Help and version.
for a in --help -h --version -V "plan --help" "form --help" "mark --help" "ipex --help" "auto --help" \
  "init --help" "plan -h" "help" "--hel" "mark --help --csv"; do
  case_ help "$K $a"
done

# Every exercise file alone, each output.
for f in $allfiles; do
  for o in "" "--csv" "--cp437"; do case_ plan "$K plan $o $(q "$f")"; done
  for o in "" "--cp437"; do case_ form "$K form $o $(q "$f")"; done
done
for f in $(cd "$P" && ls in/edge/* | LC_ALL=C sort) in/c1/NAVEX#0.DTA in/c9/NAVEX#B.DTA; do
  case_ plan-pdf "$K plan --pdf - $(q "$f")"
  case_ form-pdf "$K form --pdf - $(q "$f")"
done
# Malformed and refused inputs, alone and among good ones.
for f in $badfiles; do
  case_ bad "$K plan $(q "$f")"
  case_ bad "$K form --cp437 $(q "$f")"
  case_ bad "$K plan --csv in/edge/NAVEX11.DTA $(q "$f") in/edge/NAVEXZ0.DTA"
  case_ bad "$K plan --pdf - in/edge/NAVEX11.DTA $(q "$f")"
done

# Whole classes and all the edge files at once.
for d in in/c1 in/c2 in/c3 in/c4 in/c5 in/c6 in/c7 in/c8 in/c9 in/edge; do
  for o in "" "--csv" "--cp437" "--pdf -" "--pdf out.pdf"; do case_ plan-many "$K plan $o $d/*.DTA"; done
  for o in "" "--cp437" "--pdf -" "--pdf out.pdf"; do case_ form-many "$K form $o $d/*.DTA"; done
done
for d in in/c1 in/c9 in/edge; do
  for p in "--printer dir:out" "--printer pdf:pdfs" "--printer file:printer.bin" "--printer none" \
    "--dir wd" "--dir wd --printer dir:out"; do
    case_ print "$K plan --print $p $d/*.DTA"
    case_ print "$K form --print $p $d/*.DTA"
  done
  case_ print-default "$K plan --print $d/*.DTA"
  case_ print-default "$K form --print $d/*.DTA"
  case_ print-env "KORVALE_PRINTER=dir:envout $K form --print $d/*.DTA"
done
case_ print-pagelength "$K plan --cp437 --dir wd in/edge/*.DTA"
case_ print-pagelength "$K form --cp437 --dir wd in/c1/*.DTA"
case_ print-pagelength "$K plan --dir wd in/edge/NAVEX13.DTA"

# Marking.
for c in c1 c2 c3 c9; do
  for o in "" "--csv" "--cp437" "--pdf -" "--print --printer dir:out" "--print --printer pdf:pdfs" "--print"; do
    case_ mark "$K mark $o --answers in/$c-answers.csv in/$c/*.DTA"
    case_new_only mark-semicolon "$K mark $o --answers in/$c-answers-semi.csv in/$c/*.DTA" \
      "$K mark $o --answers in/$c-answers.csv in/$c/*.DTA"
  done
  case_new_only mark-tab "$K mark --csv --answers in/$c-answers-tab.csv in/$c/*.DTA" \
    "$K mark --csv --answers in/$c-answers.csv in/$c/*.DTA"
done
for f in NAVEX11 NAVEX13 NAVEX12 NAVEX01 NAVEXD1 NAVEXPT NAVEX#5 NAVEXZ1; do
  for o in "" "--csv" "--cp437" "--pdf -" "--print --printer dir:out"; do
    case_ mark-one "$K mark $o --answers $(q "in/$f-answers.csv") $(q "in/edge/$f.DTA")"
  done
done
for o in "" "--csv" "--cp437" "--pdf -" "--print --printer dir:out" "--print"; do
  case_ mark-names "$K mark $o --answers in/07-answers.csv in/NAVEX07.DTA"
done
for a in bad-answers.csv badhead-answers.csv unknown-answers.csv missing.csv; do
  case_ mark-bad "$K mark --answers in/$a in/NAVEX07.DTA"
  case_ mark-bad "$K mark --csv --answers in/$a in/c1/*.DTA"
done
case_ mark-bad "$K mark in/NAVEX07.DTA"
case_ mark-bad "$K mark --answers in/07-answers.csv"
case_ mark-bad "$K mark --answers in/07-answers.csv in/missing.DTA"
case_ mark-bad "$K mark --answers in/c1-answers.csv in/c1/NAVEX#0.DTA in/c1/NAVEX#1.DTA in/c2/NAVEX#0.DTA"

# Interpolation exercises.
for f in $(cd "$P" && ls in/ipex/IPEX* | LC_ALL=C sort); do
  for o in "" "--cp437" "--pdf -" "--print --printer dir:out"; do case_ ipex "$K ipex $o $(q "$f")"; done
done
for o in "" "--cp437" "--pdf -" "--print --printer dir:out" "--print" "--print --dir wd"; do
  case_ ipex-many "$K ipex $o in/ipex/IPEX*.DTA"
done
case_ ipex-bad "$K ipex in/ipex/NAVEX07.DTA"
case_ ipex-bad "$K ipex in/edge/NAVEX11.DTA"

# auto and init.
for a in "--count 36 --tas 90 --seed 1" "--count 1 --tas 60 --seed 0" "--count 12 --tas 120 --seed 18446744073709551615" \
  "--count 36 --tas 90 --seed 1 --into new" "--count 5 --tas 85 --seed 77 --into in/c1" "--count 37 --tas 90 --seed 1" \
  "--count 0 --tas 90 --seed 1" "--count 3 --tas 62 --seed 1" "--count 3 --tas 125 --seed 1" "--count 3 --tas 55 --seed 1" \
  "--count 3 --tas 90 --seed abc" "--count 3 --tas 90 --seed -1" "--count 3 --seed 1" "--tas 90 --seed 1" \
  "--count 3 --tas 90 --seed 1 --into no/such" "--count 3 --tas 90 --seed 1 --into in/edge/NAVEX11.DTA" \
  "--count x --tas 90" "--count 3 --tas 90 --seed 1 extra"; do
  case_ auto "$K auto $a"
done
case_ auto-names "$K auto --count 2 --tas 90 --seed 1 --into \$'esc\\033dir'"
case_ auto-names "$K auto --count 2 --tas 90 --seed 1 --into \$'new\\nline'"
case_ auto-names "$K auto --count 2 --tas 90 --seed 1 --into 'blank dir'"
case_ init "$K init fresh"
case_ init "$K init wd"
case_ init "$K init in/edge/NAVEX11.DTA"
case_ init "$K init"

# Usage and other errors.
for a in "plan" "form" "ipex" "plan --bogus in/NAVEX07.DTA" "bogus" "plan --csv --cp437 in/NAVEX07.DTA" \
  "plan --pdf" "plan --printer bogus in/NAVEX07.DTA" "form --csv in/NAVEX07.DTA" "plan --print --printer bogus in/NAVEX07.DTA" \
  "plan missing.DTA" "plan in/missing.DTA in/NAVEX07.DTA" "plan --dir nosuch in/NAVEX07.DTA" \
  "plan --dir in/NAVEX07.DTA in/NAVEX07.DTA" "plan --dir=wd in/NAVEX07.DTA" "plan --cp in/NAVEX07.DTA" \
  "plan --pdf in/NAVEX07.DTA in/NAVEX07.DTA" "plan --pdf in/07-answers.csv in/NAVEX07.DTA" \
  "plan --pdf in/edge/NAVEX11.DTA in/NAVEX07.DTA" "plan -- in/NAVEX07.DTA" "plan --answers x.csv in/NAVEX07.DTA" \
  "init wd --printer none" "plan --drive A=in in/NAVEX07.DTA" "plan in" "plan /dev/null" "plan /dev/zero" \
  "plan --print --printer file:in/NAVEX07.DTA in/edge/NAVEX11.DTA" "plan --pdf /dev/full in/NAVEX07.DTA" \
  "plan --cp437 in/NAVEX07.DTA --csv" "--dir wd plan in/NAVEX07.DTA" "plan --seed 1 in/NAVEX07.DTA" \
  "plan -x in/NAVEX07.DTA" "ipex --csv in/ipex/IPEX07.DTA" "auto --pdf x --count 1 --tas 90"; do
  case_ usage "$K $a"
done
case_ env "KORVALE_PRINTER=bogus $K plan in/NAVEX07.DTA"
case_ env "KORVALE_DRIVE_Q=/tmp $K plan in/NAVEX07.DTA"
case_ stdout-full "$K plan in/c1/*.DTA >/dev/full"
case_ stdout-closed "$K plan in/c1/*.DTA >&-"
case_ stdout-input "$K plan --cp437 in/NAVEX07.DTA >>in/NAVEX07.DTA"
case_ stdout-input "$K plan --pdf - in/NAVEX07.DTA 1<>in/NAVEX07.DTA"
case_ pipe "$K plan in/c1/*.DTA | head -c 100"
case_ fsize "ulimit -f 4; $K plan --pdf out.pdf in/c1/*.DTA"
case_ fsize "ulimit -f 4; $K plan --print --printer dir:out in/c1/*.DTA"
case_ symlink "ln -s in/NAVEX07.DTA link.pdf; $K plan --pdf link.pdf in/NAVEX07.DTA"
case_ symlink "printf '%%PDF-1.4 x' > old.pdf; ln -s old.pdf link.pdf; $K plan --pdf link.pdf in/NAVEX07.DTA; cat old.pdf | head -c 8"
case_ notty "$K"
case_ notty "$K --dir wd"
case_ dumb "TERM=dumb $K --dir wd"

{
  echo "binaries: $BASE / $NEW"
  echo "input files: $nfiles (auto classes: $nclass)"
  echo "command lines compared: $ncases ($nnewonly against NEW's own comma runs)"
  echo "differing as intended (printout names, default working directory, answers errors): $nintended"
  echo "differing otherwise: $ndiff"
  echo "sanitizer reports: $(grep -c '^### ' "$OUT/sanitizer.txt" 2>/dev/null || echo 0)"
} | tee "$OUT/counts.txt"
echo "summary: $OUT/summary.txt, diffs: $OUT/diffs/"
[ "$ndiff" -eq 0 ]
