#!/usr/bin/env bash
# Runs a Windows program under Wine: the cross build's emulator (cmake/mingw-w64.cmake), through
# which ctest runs the tests and lists them. A program that Wine could not start, or that ended
# without printing a word, is said to have done so, with what is known of why.
set -uo pipefail
program=${1:?the Windows program to run}
name=$(basename "$program")
prefix=${WINEPREFIX:-$HOME/.wine}
if [[ ! -f $program ]]; then
  echo "$name could not start under Wine: there is no $program" >&2
  exit 127
fi
if [[ -e $prefix && ! -d $prefix/drive_c ]]; then
  echo "$name could not start under Wine: $prefix is no Wine prefix (it has no drive_c)" >&2
  exit 127
fi
# A program without a console (Qt's tests) writes what it says to the debugger: Wine's debugstr
# channel shows it, on the standard error.
export WINEDEBUG=${WINEDEBUG:+$WINEDEBUG,}+debugstr
said=$(mktemp)
trap 'rm -f "$said"' EXIT
wine "$@" 2> >(tee -a "$said" >&2) | tee -a "$said"
status=${PIPESTATUS[0]}
wait  # for the standard error's copy
if ((status != 0)) && [[ ! -s $said ]]; then
  # The prefix's server, as Wine names its folder: the prefix's device and inode, in hexadecimal
  # (in /tmp/.wine-UID, or in a folder /tmp/wine-* of its own as Debian's Wine makes it).
  server=server-$(stat -c %D "$prefix" 2>/dev/null)-$(printf %x "$(stat -c %i "$prefix" 2>/dev/null || echo 0)")
  running="is not running"
  for socket in /tmp/.wine-"$(id -u)"/"$server"/socket /tmp/wine-*/"$server"/socket; do
    [[ -S $socket ]] && running="is running"
  done
  why="ended with status $status"
  ((status > 128)) && why+=" (signal $((status - 128)): ended from outside, as wineserver -k ends a prefix's programs)"
  echo "$name did not start or ended at once under Wine: it $why without printing anything;" \
       "the Wine prefix is $prefix and its server $running" >&2
fi
exit "$status"
