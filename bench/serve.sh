#!/usr/bin/env bash
# The class server's figures (bench/serve_load.py): 200 students at once and
# the p99 beside a static page, 10,000 submissions and the memory, idle CPU
# and wake-ups, and kill -9 during submissions.
#   bash bench/serve.sh [KORVALE] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
korvale=$(realpath "${1:-$here/../build-release/korvale}")
exec /usr/bin/python3 "$here/serve_load.py" "$korvale" "${2:-5}"
