#!/usr/bin/env bash
# korvale.exe under wine, called like the Linux program (for the terminal tests).
export WINEPREFIX="${KORVALE_WINEPREFIX:-$HOME/.cache/korvale-wine}" WINEDEBUG=-all
exec wine "${KORVALE_EXE:?}" "$@"
