#!/usr/bin/env bash
# korvale.exe serve under wine answers over loopback: the student page, a
# submission stored in the answers file that the Linux mark reads, a
# resubmission refused, a request of garbage refused, and the marks CSV
# byte for byte what mark gives (without wine or curl it fails: the Windows
# leg never passes without running).
# Usage: serve_wine.sh KORVALE_EXE LINUX_KORVALE
set -uo pipefail
exe=$1 linux=$2
command -v wine >/dev/null && command -v curl >/dev/null || { echo "FAIL: wine or curl missing (scripts/deps windows)"; exit 1; }
[ -x "$linux" ] || { echo "FAIL: no Linux korvale at $linux"; exit 1; }
export WINEPREFIX="${KORVALE_WINEPREFIX:-$HOME/.cache/korvale-wine}" WINEDEBUG=-all
tmp=$(mktemp -d)
pid=
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$tmp/err" ] && cat "$tmp/err" >&2; exit 1; }
cd "$tmp"
printf '"07",500000,3,270,20,100,"10:00:00",5,4\r\n360,50\r\n90,74\r\n200,40\r\n' >NAVEX07.DTA
wine "$exe" serve --listen 127.0.0.1:0 --answers answers.csv NAVEX07.DTA >out 2>err &
pid=$!
for _ in $(seq 1 300); do grep -q '^Ctrl-C' out 2>/dev/null && break; sleep 0.1; done
students=$(sed -n 's/^Students: *//p' out | tr -d '\r')
instructor=$(sed -n 's/^Instructor: *//p' out | tr -d '\r')
[ -n "$students" ] && [ -n "$instructor" ] || fail "korvale.exe serve printed no addresses"

curl -sf "$students" | grep -q 'NAVEX <b>07</b>' || fail "no student page"
code=$(curl -s -o page -w '%{http_code}' -d 'exercise=0&student=Ann&th1=345&mm1=8&ss1=22&th2=100&mm2=10&th3=211&mm3=7' \
  "${students}submit")
[ "$code" = 200 ] || fail "the submission answered $code"
grep -q 'id="total">' page || fail "no report in the answer"
code=$(curl -s -o /dev/null -w '%{http_code}' -d 'exercise=0&student=Ann' "${students}submit")
[ "$code" = 409 ] || fail "the resubmission answered $code"
code=$(curl -s -o /dev/null -w '%{http_code}' -X BREW "$students")
[ "$code" = 405 ] || fail "a strange method answered $code"
grep -q '^Ann,1,,345,,08,22,' answers.csv || fail "the plan is not in the answers file: $(cat answers.csv)"
curl -sf "$instructor/marks.csv" | tr -d '\r' >downloaded.csv || fail "no marks download"
"$linux" mark NAVEX07.DTA --answers answers.csv --csv >marked.csv || fail "the Linux mark refused the file"
cmp -s downloaded.csv marked.csv || fail "the marks of korvale.exe differ from mark's: $(diff downloaded.csv marked.csv)"
echo "korvale.exe serve answered over loopback under wine"
