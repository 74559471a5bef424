#!/usr/bin/env bash
# Runs a command on a virtual X display of its own. The server picks a free display number itself
# (-displayfd), so runs started at once on one machine never race for the same display.
#
#   with_xvfb.sh COMMAND [ARGS...]
set -uo pipefail
tmp=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" >"$tmp/server.log" 2>&1 &
server=$!
cleanup() { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT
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
"$@"
