#!/usr/bin/env bash
# Runs a command on a virtual X display of its own. The server picks a free display number itself
# (-displayfd), so runs started at once on one machine never race for the same display.
#
#   with_xvfb.sh COMMAND [ARGS...]
set -uo pipefail
tmp=$(mktemp -d)
server=
stop_server() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; fi
  server=
}
trap 'stop_server; rm -rf "$tmp"' EXIT

start_server() {
  : >"$tmp/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" >"$tmp/server.log" 2>&1 &
  server=$!
  # The number arrives once the server accepts connections; a busy machine may take a while.
  for _ in $(seq 1 600); do
    [ -s "$tmp/display" ] && break
    if ! kill -0 "$server" 2>/dev/null; then
      echo "with_xvfb: the X server stopped before it was ready:" >&2
      cat "$tmp/server.log" >&2
      exit 1
    fi
    sleep 0.1
  done
  if ! [ -s "$tmp/display" ]; then
    echo "with_xvfb: the X server gave no display within 60 s" >&2
    exit 1
  fi
  DISPLAY=:$(head -n 1 "$tmp/display")
  export DISPLAY
}

start_server
"$@" 2>&1 | tee "$tmp/out"
status=${PIPESTATUS[0]}
# On a loaded machine the game has now and then found the fresh display refusing it; that is the
# server, not the game, so one more try on a new server.
if [ "$status" -ne 0 ] && grep -q "x11 not available" "$tmp/out"; then
  echo "with_xvfb: the display refused the game; trying once more on a new X server" >&2
  stop_server
  start_server
  "$@"
  status=$?
fi
exit "$status"
