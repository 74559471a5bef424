#!/usr/bin/env bash
# Sound end to end, with SDL's file-writing audio driver standing in for a sound card.
#   run_sound_tests.sh BIN SRC sim     a headless run opens no audio device (no file appears)
#   run_sound_tests.sh BIN SRC window  (under xvfb-run, driven by xdotool) the window is silent until
#                                      the start control's click, M mutes everything after it, and
#                                      Escape closes the output cleanly
set -u
bin=$1
src=$2
mode=$3
tmp=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; rm -rf "$tmp"' EXIT
pass=0
fail=0
ok() { pass=$((pass + 1)); }
bad() { echo "FAIL $*"; fail=$((fail + 1)); }
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$tmp/sound.raw"
nonzero() { tail -c +"$((${1:-0} + 1))" "$tmp/sound.raw" | tr -d '\000' | wc -c; }
size() { stat -c %s "$tmp/sound.raw"; }

if [ "$mode" = sim ]; then
  "$bin" sim --assets "$src/assets" --frames 240 --data-dir "$tmp/d" >"$tmp/out" 2>"$tmp/err" && ok || { bad "sim failed"; cat "$tmp/err"; }
  [ ! -e "$tmp/sound.raw" ] && ok || bad "a headless run opened an audio device"
  grep -q "sound:" "$tmp/err" && bad "a headless run spoke of sound: $(grep sound: "$tmp/err")" || ok
else
  "$bin" play --assets "$src/assets" --data-dir "$tmp/d" >"$tmp/out" 2>"$tmp/err" &
  pid=$!
  wid=""
  for _ in $(seq 100); do wid=$(xdotool search --name "City Runner" 2>/dev/null | head -1); [ -n "$wid" ] && break; sleep 0.1; done
  [ -n "$wid" ] && ok || { bad "no window"; cat "$tmp/err"; exit 1; }
  xdotool windowfocus --sync "$wid"
  sleep 1
  grep -q 'sound: 44100 Hz through "disk"' "$tmp/err" && ok || { bad "no sound output opened"; cat "$tmp/err"; }
  [ -s "$tmp/sound.raw" ] && ok || bad "the output is not being fed"
  [ "$(nonzero)" -eq 0 ] && ok || bad "sound before anything happened"
  # The start control (anchor 0.5, 0.175 of a 540x960 window) clicks.
  xdotool mousemove --window "$wid" 270 792 click 1
  sleep 0.8
  [ "$(nonzero)" -gt 0 ] && ok || bad "the start control made no sound"
  xdotool key --window "$wid" m
  sleep 0.3
  grep -q "sound: muted" "$tmp/err" && ok || bad "M did not mute"
  # A few buffers mixed before the key may still be on their way to the file.
  from=$(( $(size) + 4 * 8192 ))
  sleep 1.5
  [ "$(size)" -gt "$from" ] && ok || bad "the output stopped while muted"
  [ "$(nonzero "$from")" -eq 0 ] && ok || bad "sound while muted"
  xdotool key --window "$wid" m
  sleep 0.2
  grep -q "sound: on" "$tmp/err" && ok || bad "M did not unmute"
  xdotool key --window "$wid" Escape
  for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  wait $pid
  code=$?
  pid=""
  [ $code -eq 0 ] && ok || { bad "exit code $code after Escape"; cat "$tmp/err"; }
fi

echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
