#!/bin/sh
# Runs a test program on a virtual X display with a window manager, so that
# activation, focus and window frames are those of a real desktop.
#   run_on_display.sh PROGRAM [ARGS...]
# Exit code 77 (skipped) when the display or the window manager is missing.
for tool in xvfb-run openbox xdotool xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is missing: the test on a real display is skipped (Debian: xvfb openbox xdotool x11-utils)"
    exit 77
  fi
done
exec xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  # The window manager is up once it names itself on the root window.
  i=0
  while [ $i -lt 50 ] && ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    sleep 0.1
    i=$((i + 1))
  done
  QT_QPA_PLATFORM=xcb "$@"
  rc=$?
  kill $wm 2>/dev/null
  exit $rc
' sh "$@"
