#!/usr/bin/env bash
# Sound end to end, with SDL's file-writing audio driver standing in for a sound card.
#   run_sound_tests.sh BIN SRC sim     a headless run opens no audio device (no file appears); a
#                                      damaged clip stops the load with the file named
#   run_sound_tests.sh BIN SRC window  (on a virtual X display, driven by xdotool) the window is silent until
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
wait_log() {  # up to 10 s for a line in the log
  for _ in $(seq 100); do grep -q "$1" "$tmp/err" && return 0; sleep 0.1; done
  return 1
}

if [ "$mode" = sim ]; then
  "$bin" sim --assets "$src/assets" --frames 240 --data-dir "$tmp/d" >"$tmp/out" 2>"$tmp/err" && ok || { bad "sim failed"; cat "$tmp/err"; }
  [ ! -e "$tmp/sound.raw" ] && ok || bad "a headless run opened an audio device"
  grep -q "sound:" "$tmp/err" && bad "a headless run spoke of sound: $(grep sound: "$tmp/err")" || ok
  # A damaged clip is refused with its file named, not played as noise or crashed on.
  cp -r "$src/assets" "$tmp/assets"
  head -c 300 "$src/assets/audio/click.wav" >"$tmp/assets/audio/click.wav"
  "$bin" sim --assets "$tmp/assets" --frames 10 --data-dir "$tmp/d2" >"$tmp/out" 2>"$tmp/err"
  code=$?
  [ $code -eq 2 ] && ok || bad "a damaged clip: exit $code, wanted 2"
  grep -q "audio/click.wav: data chunk holds" "$tmp/err" && ok || { bad "a damaged clip is not named"; cat "$tmp/err"; }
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
  # The start control (anchor 0.5, 0.175 of a 540x960 window) clicks; a slow build may show it
  # late, so the press is repeated until something is heard (nothing else sounds before it).
  for _ in $(seq 20); do
    xdotool mousemove --window "$wid" 270 792 click 1
    sleep 0.5
    [ "$(nonzero)" -gt 0 ] && break
  done
  [ "$(nonzero)" -gt 0 ] && ok || bad "the start control made no sound"
  xdotool key --window "$wid" m
  wait_log "sound: muted" && ok || bad "M did not mute"
  # A few buffers mixed before the key may still be on their way to the file.
  from=$(( $(size) + 4 * 8192 ))
  sleep 1.5
  [ "$(size)" -gt "$from" ] && ok || bad "the output stopped while muted"
  [ "$(nonzero "$from")" -eq 0 ] && ok || bad "sound while muted"
  xdotool key --window "$wid" m
  wait_log "sound: on" && ok || bad "M did not unmute"
  xdotool key --window "$wid" Escape
  for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  wait $pid
  code=$?
  pid=""
  [ $code -eq 0 ] && ok || { bad "exit code $code after Escape"; cat "$tmp/err"; }
fi

echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
