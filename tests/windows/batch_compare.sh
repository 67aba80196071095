#!/usr/bin/env bash
# The batch commands of korvale.exe under wine give what the Linux program
# gives on the same files: exit status, standard output and standard error,
# byte for byte. Each command line runs in two copies of one fixture folder,
# one per program, with relative names only, so the texts can match.
# Usage: batch_compare.sh LINUX_KORVALE WINDOWS_KORVALE_EXE SOURCE_DIR
set -uo pipefail
linux=$(realpath -m -- "$1")
exe=$(realpath -- "$2")
src=$(realpath -- "$3")
# A comparison that cannot run is a failure, never a skip: a Windows leg
# that passes without comparing would say nothing.
command -v wine >/dev/null || { echo "FAIL: wine is not installed (scripts/deps windows)"; exit 1; }
[ -x "$linux" ] || { echo "FAIL: no Linux korvale at $linux to compare with: build it (cmake --preset dev) or
configure this build with -DKORVALE_LINUX_KORVALE=PATH"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export WINEPREFIX="${KORVALE_WINEPREFIX:?}" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
mkdir -p "$WINEPREFIX"
unset KORVALE_PRINTER KORVALE_EDITOR
# Both programs draw the PDFs in the one font file, so the PDFs match byte for byte.
export KORVALE_FONT=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf

# The fixture: exercise files, a working directory, a fix list with its
# exercise, a class's answers, and files that must be refused.
fixture="$tmp/fixture"
mkdir -p "$fixture/ex" "$fixture/ipex" "$fixture/työ" "$fixture/folder.DTA"
cp "$src"/fuzz/corpus/batch/*.dta "$fixture/ex/"
cp "$src/fuzz/corpus/batch/example.dta" "$fixture/ipex/NAVEX07.DTA"
cp "$src/fuzz/corpus/batch/ipex.dta" "$fixture/ipex/IPEX07.DTA"
cp "$src/fuzz/corpus/batch/example.dta" "$fixture/työ/Übung 07.DTA"
cp "$src/fuzz/corpus/batch/worked.dta" "$fixture/NAVEX07.DTA"
(cd "$fixture" && "$linux" init w >/dev/null)
head -c 70000 /dev/zero | tr '\0' 'x' > "$fixture/big.DTA"
printf 'student,leg,th,minutes,seconds\nann,1,103,12,30\nann,2,075,09,10\nann,3,200,05,00\nbob,1,100,12,00\nbob,2,070,09,00\nbob,3,190,05,30\n' > "$fixture/class.csv"
printf 'student,leg,th,minutes,seconds\nann,1,999,12,30\n' > "$fixture/bad.csv"

# One command line a line, as words for the shell (run in the fixture).
cases=(
  "--version" "--help" "plan --help" "form --help" "mark --help" "ipex --help" "init --help"
  "plan ex/example.dta" "plan ex/worked.dta ex/eleven.dta" "plan ex/fractions.dta ex/wind.dta ex/auto.dta"
  "plan ex/escape.dta" "plan ex/lf.dta" "plan ex/unquoted.dta" "plan ex/toomany.dta"
  "plan --csv ex/example.dta ex/worked.dta" "plan --csv ex/escape.dta" "plan --cp437 ex/example.dta"
  "plan --cp437 ex/escape.dta" "form ex/example.dta" "form --cp437 ex/worked.dta"
  "plan --csv=yes ex/example.dta" "plan --cs ex/example.dta" "plan --pdf" "plan --bogus x" "plan -x ex/example.dta"
  "plan" "bogus" "plan missing.DTA" "plan folder.DTA" "plan big.DTA" "plan ex/example.dta missing.DTA"
  "plan -- ex/example.dta" "plan --dir=w ex/example.dta" "plan --printer bogus ex/example.dta"
  "plan --printer=none --print ex/example.dta" "plan --csv --cp437 ex/example.dta"
  "plan työ/Übung\\ 07.DTA" "plan --csv työ/Übung\\ 07.DTA"
  "mark --answers class.csv NAVEX07.DTA" "mark --csv --answers class.csv NAVEX07.DTA"
  "mark --answers bad.csv NAVEX07.DTA" "mark NAVEX07.DTA" "mark --answers missing.csv NAVEX07.DTA"
  "ipex ipex/IPEX07.DTA" "ipex --cp437 ipex/IPEX07.DTA" "ipex ex/example.dta" "ipex missing.DTA"
  "init w --printer none" "plan --printer dir:out --print ex/example.dta"
  "plan --pdf ex/example.dta ex/example.dta" "plan --pdf class.csv ex/example.dta"
  "plan --printer file:class.csv --print ex/example.dta" "plan --printer file:out.prn --print ex/example.dta ex/worked.dta"
  "plan --printer file:ex/wind.dta --print ex/example.dta"
  "auto --count 5 --tas 90 --seed 7 --into class" "auto --count 36 --tas 120 --seed 1"
  "auto --count 2 --tas 95 --seed 7 --into missing/class" "auto --count 37 --tas 90" "auto --count 2 --tas 93"
  "auto --help" "mark --help"
  "plan --pdf - ex/example.dta ex/worked.dta" "form --pdf out.pdf ex/example.dta" "ipex --pdf - ipex/IPEX07.DTA"
  "mark --pdf - --answers class.csv NAVEX07.DTA" "plan --printer pdf:pdfs --print ex/example.dta ex/eleven.dta"
)

status=0
run_case() {
  local n=$1 line=$2
  local a="$tmp/case$n/linux" b="$tmp/case$n/windows"
  mkdir -p "$tmp/case$n"
  cp -a "$fixture" "$a"
  cp -a "$fixture" "$b"
  (cd "$a" && eval "\"$linux\" $line" >"$tmp/case$n/linux.out" 2>"$tmp/case$n/linux.err" </dev/null
   echo $? >"$tmp/case$n/linux.status")
  (cd "$b" && eval "wine \"$exe\" $line" >"$tmp/case$n/windows.out" 2>"$tmp/case$n/windows.err" </dev/null
   echo $? >"$tmp/case$n/windows.status")
}
# The first run of wine makes its prefix; later ones start in half a second.
wine "$exe" --version >/dev/null 2>&1
n=0
pids=()
for line in "${cases[@]}"; do
  n=$((n + 1))
  run_case "$n" "$line" &
  pids+=($!)
  if [ ${#pids[@]} -ge 4 ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
done
wait
n=0
compared=0
for line in "${cases[@]}"; do
  n=$((n + 1))
  d="$tmp/case$n"
  [ -s "$d/linux.status" ] && [ -s "$d/windows.status" ] || { echo "NOT RUN: korvale $line"; status=1; continue; }
  compared=$((compared + 1))
  # The help says where each system keeps the default working directory and
  # which editor it takes: those lines differ, nothing else.
  case "$line" in
    *--help*)
      for f in "$d/linux.out" "$d/windows.out"; do
        grep -v -e XDG -e local/share -e LOCALAPPDATA -e 'AppData' -e '^  TERM ' -e NO_COLOR -e 'monochrome terminal' \
          -e 'Default: VISUAL, EDITOR' -e KORVALE_FONT -e 'beside the program' -e 'fontconfig' -e FONTCONFIG_FILE \
          -e 'fonts folder' -e 'DejaVu Sans Mono first' "$f" >"$f.kept"
        mv "$f.kept" "$f"
      done ;;
  esac
  # Paths are shown with each system's own separator.
  sed -i 's#\\#/#g' "$d/windows.err" "$d/linux.err" "$d/windows.out" "$d/linux.out"
  # Each system says an error in its own words.
  sed -i -e 's/The system cannot find the file specified/No such file or directory/' \
    -e 's/Access is denied/Permission denied/' -e 's/The directory name is invalid/Not a directory/' \
    -e 's/It is a folder, not a file/Is a directory/' \
    -e 's/a device or pipe, not a file/a FIFO, device or socket, not a file/' "$d/windows.err"
  for part in status out err; do
    if ! cmp -s "$d/linux.$part" "$d/windows.$part"; then
      echo "DIFFERS ($part): korvale $line"
      diff <(cat -v "$d/linux.$part") <(cat -v "$d/windows.$part") | head -10
      status=1
    fi
  done
  # What the commands wrote into the folder matters too (printouts, init).
  if ! diff -r "$d/linux" "$d/windows" >/dev/null 2>&1; then
    echo "DIFFERS (files written): korvale $line"
    diff -r "$d/linux" "$d/windows" | head -5
    status=1
  fi
done
[ $compared = ${#cases[@]} ] || { echo "FAIL: $compared of ${#cases[@]} command lines compared"; status=1; }
[ $status -eq 0 ] && echo "batch commands: $compared command lines alike under wine"
exit $status
