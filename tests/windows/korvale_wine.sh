#!/usr/bin/env bash
# korvale.exe under wine, called like the Linux program (for the terminal tests).
export WINEPREFIX="${KORVALE_WINEPREFIX:?}" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"
exec wine "${KORVALE_EXE:?}" "$@"
