#!/usr/bin/env bash
# The game's window on a virtual X display (run under tests/cli/with_xvfb.sh), driven by xdotool: it opens at
# 540x960; a press beside the button changes nothing, a press on it plays the button's effect; focus
# going to another window sends the game to the background and back; F12 pictures are written;
# Escape quits with 0.
set -u
bin=$1
src=$2
tmp=$(mktemp -d)
trap 'kill $pid 2>/dev/null; rm -rf "$tmp"' EXIT
pass=0
fail=0
ok() { pass=$((pass + 1)); }
bad() { echo "FAIL $*"; fail=$((fail + 1)); }
find_windows() { xdotool search --name "City Runner" 2>/dev/null; }
shot() {  # the next F12 picture of window $1, copied to $2
  local before after
  before=$(ls "$tmp/d"/screenshot-*.png 2>/dev/null | wc -l)
  xdotool key --window "$1" F12
  for _ in $(seq 50); do
    after=$(ls "$tmp/d"/screenshot-*.png 2>/dev/null | wc -l)
    [ "$after" -gt "$before" ] && break
    sleep 0.1
  done
  sleep 0.2
  cp "$(ls -t "$tmp/d"/screenshot-*.png | head -1)" "$2"
}

"$bin" play --assets "$src/tests/render/assets" --data-dir "$tmp/d" >"$tmp/out" 2>"$tmp/err" &
pid=$!
wid=""
for _ in $(seq 100); do wid=$(find_windows | head -1); [ -n "$wid" ] && break; sleep 0.1; done
[ -n "$wid" ] && ok || { bad "no window"; cat "$tmp/err"; exit 1; }
xdotool getwindowgeometry "$wid" | grep -q "Geometry: 540x960" && ok || bad "window size: $(xdotool getwindowgeometry "$wid")"
xdotool windowfocus --sync "$wid"
sleep 1

shot "$wid" "$tmp/start.png"
# Beside the button (it spans x 0.2..0.8, y 0.12..0.195 from the bottom): nothing happens.
xdotool mousemove --window "$wid" 50 500 click 1
sleep 0.3
shot "$wid" "$tmp/beside.png"
cmp -s "$tmp/start.png" "$tmp/beside.png" && ok || bad "a press beside the button changed the picture"
# On the button: its click plays the confetti.
xdotool mousemove --window "$wid" 270 808 click 1
sleep 0.3
shot "$wid" "$tmp/pressed.png"
cmp -s "$tmp/start.png" "$tmp/pressed.png" && bad "a press on the button changed nothing" || ok

# Focus to a second window and back.
"$bin" play --assets "$src/tests/render/assets" --data-dir "$tmp/d2" --size 200x300 >/dev/null 2>&1 &
pid2=$!
wid2=""
for _ in $(seq 100); do wid2=$(find_windows | grep -v "^$wid$" | head -1); [ -n "$wid2" ] && break; sleep 0.1; done
xdotool windowfocus --sync "$wid2"
sleep 0.8
xdotool key --window "$wid2" Escape
wait $pid2
xdotool windowfocus --sync "$wid"
sleep 0.8
grep -q "the game goes to the background" "$tmp/err" && ok || bad "no pause when focus left"
grep -q "the game is back" "$tmp/err" && ok || bad "no resume when focus came back"

xdotool key --window "$wid" Escape
for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
wait $pid
code=$?
[ $code -eq 0 ] && ok || { bad "exit code $code after Escape"; cat "$tmp/err"; }

echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
