#!/usr/bin/env bash
# End-to-end checks of the cityrunner command line: bad arguments and files exit with 2 and say why;
# a headless run prints its summary; the same seed gives the same run.
set -u
bin=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pass=0
fail=0

check() {  # name, expected exit code, stderr pattern (or ""), command...
  local name=$1 want=$2 pattern=$3
  shift 3
  "$@" >"$tmp/out" 2>"$tmp/err"
  local got=$?
  if [ "$got" -ne "$want" ]; then
    echo "FAIL $name: exit $got, wanted $want"; cat "$tmp/err"; fail=$((fail + 1)); return
  fi
  if [ -n "$pattern" ] && ! grep -q -- "$pattern" "$tmp/err"; then
    echo "FAIL $name: stderr lacks '$pattern'"; cat "$tmp/err"; fail=$((fail + 1)); return
  fi
  pass=$((pass + 1))
}

check "no command"        2 "usage:" "$bin"
check "unknown command"   2 "unknown command" "$bin" fly
check "unknown option"    2 "unknown option \"--bogus\"" "$bin" sim --bogus
check "missing value"     2 "--frames: missing value" "$bin" sim --frames
check "bad frames"        2 "--frames: expected a whole number" "$bin" sim --frames abc
check "negative seed"     2 "--seed: expected a whole number" "$bin" sim --seed -3
check "missing assets"    2 "cannot be read" "$bin" sim --assets "$tmp/none" --data-dir "$tmp/d"
mkdir -p "$tmp/broken"
cp "$src/assets/project.json" "$tmp/broken/"
echo '{"name": "x", "components": [{"type": "NoSuchThing"}]}' >"$tmp/broken/scene.json"
check "bad scene"         2 "NoSuchThing" "$bin" sim --assets "$tmp/broken" --data-dir "$tmp/d"
check "help"              0 "" "$bin" --help

check "bad background frame" 2 "--background-at: expected a whole number" "$bin" sim --background-at 0
# A bad request plays nothing: no report line reaches stdout.
printf 'cityrunner-input 1 540 960\n5 tap 3 4\n' >"$tmp/bad_input.txt"
check "bad input file"    2 "bad_input.txt:2: word: unknown word \"tap\"" "$bin" sim --assets "$src/assets" --data-dir "$tmp/d" --input "$tmp/bad_input.txt"
if [ ! -s "$tmp/out" ]; then pass=$((pass + 1)); else echo "FAIL bad input file played: $(cat "$tmp/out")"; fail=$((fail + 1)); fi
check "unwritable record" 2 "--record: cannot write" "$bin" sim --assets "$src/assets" --data-dir "$tmp/d" --record "$tmp/no/such/dir/r.txt"
check "modes clash"       2 "--bot and --wander cannot be used together" "$bin" sim --bot --wander
check "levels without action" 2 "--check" "$bin" levels
check "levels bad option" 2 "unknown option \"--fix\"" "$bin" levels --check --fix

export CITYRUNNER_ATTRIBUTION_KEY=aB3dE5gH7jK9mN1pQ3sT5v CITYRUNNER_USAGE_KEY=ABCDEFGHIJ0123456789
check "run" 0 "" "$bin" sim --assets "$src/assets" --data-dir "$tmp/d" --seed 7 --frames 120 --background-at 60
# The start control was pressed once the before-game screen showed: the first level is in play.
if grep -q '"level":1,"template":"Street02","outcome":"timeout","frames":120,' "$tmp/out" &&
   grep -q '"events":\["Start:1"\]' "$tmp/out"; then
  pass=$((pass + 1)); else echo "FAIL summary: $(cat "$tmp/out")"; fail=$((fail + 1)); fi
for f in settings.json notifications.json analytics/usage.jsonl analytics/attribution.jsonl analytics/social.jsonl \
         analytics/progression.jsonl; do
  if [ -s "$tmp/d/$f" ]; then pass=$((pass + 1)); else echo "FAIL run wrote no $f"; fail=$((fail + 1)); fi
done
# Sent to the background at frame 60: the retention reminder and the reward series are pending.
if grep -q '"title": "The city misses you"' "$tmp/d/notifications.json" &&
   [ "$(grep -c '"group": "game_channel0"' "$tmp/d/notifications.json")" -eq 5 ]; then pass=$((pass + 1)); else
  echo "FAIL notifications: $(cat "$tmp/d/notifications.json")"; fail=$((fail + 1)); fi
if grep -q '"event":"Start","parameters":{"Level":"1"}' "$tmp/d/analytics/usage.jsonl"; then pass=$((pass + 1)); else
  echo "FAIL start event: $(cat "$tmp/d/analytics/usage.jsonl")"; fail=$((fail + 1)); fi
if grep -q "$CITYRUNNER_ATTRIBUTION_KEY\|$CITYRUNNER_USAGE_KEY" -r "$tmp/d" "$tmp/err"; then
  echo "FAIL a key was written"; fail=$((fail + 1)); else pass=$((pass + 1)); fi
# A stored counter picks the level; a broken stored file is moved aside and play starts at the first level.
mkdir -p "$tmp/d3" && echo '{"ints": {"Level": 2, "totalCoin": 5}}' >"$tmp/d3/settings.json"
"$bin" sim --assets "$src/assets" --data-dir "$tmp/d3" --frames 10 >"$tmp/out3" 2>/dev/null
if grep -q '"level":3,"template":"Street01"' "$tmp/out3" && grep -q '"totalCoin": 5' "$tmp/d3/settings.json"; then
  pass=$((pass + 1)); else echo "FAIL stored counter: $(cat "$tmp/out3")"; fail=$((fail + 1)); fi
unset CITYRUNNER_ATTRIBUTION_KEY CITYRUNNER_USAGE_KEY
# The assets folder as typed, relative: materials, templates and themes are all found under it.
(cd "$src" && "$bin" sim --assets assets --data-dir "$tmp/d4" --frames 5 >"$tmp/out4" 2>"$tmp/err4")
if [ $? -eq 0 ] && ! grep -q "cannot" "$tmp/err4"; then pass=$((pass + 1)); else
  echo "FAIL relative assets: $(cat "$tmp/err4")"; fail=$((fail + 1)); fi

check "levels clean" 0 "" "$bin" levels --check --assets "$src/assets"
if grep -q '^Levels: Street01, Street02, Street03$' "$tmp/out"; then pass=$((pass + 1)); else
  echo "FAIL levels listing: $(cat "$tmp/out")"; fail=$((fail + 1)); fi
mkdir -p "$tmp/lv/Resources/Levels" "$tmp/lv/Resources/Bonus"
cp "$src/assets/project.json" "$tmp/lv/"
echo '{"name": "Street01", "components": [{"type": "LevelScript"}]}' >"$tmp/lv/Resources/Levels/Street01.json"
echo '[{"name": "LM", "components": [{"type": "LevelManager", "fields": {"_levelNames": ["Street01", "Gone"], "_bonusLevelNames": ["NoBonus"]}}]}]' >"$tmp/lv/scene.json"
check "levels missing" 1 "Error name level :  Gone" "$bin" levels --check --assets "$tmp/lv"
if grep -q "Error name bonus :  NoBonus" "$tmp/err"; then pass=$((pass + 1)); else echo "FAIL bonus check: $(cat "$tmp/err")"; fail=$((fail + 1)); fi
mkdir -p "$tmp/lv2" && cp "$tmp/lv/project.json" "$tmp/lv/scene.json" "$tmp/lv2/"
check "levels no folder" 2 "folder not found" "$bin" levels --check --assets "$tmp/lv2"
check "levels no catalogue" 2 "no LevelManager" "$bin" levels --check --assets "$tmp/broken"
# Same seed, fresh data folders: the same run, down to the hash of the state, timings aside.
"$bin" sim --assets "$src/assets" --data-dir "$tmp/d1" --seed 7 --frames 120 >"$tmp/first" 2>/dev/null
"$bin" sim --assets "$src/assets" --data-dir "$tmp/d2" --seed 7 --frames 120 >"$tmp/second" 2>/dev/null
untimed() { sed -e 's/"wall_ms":[0-9.e+-]*,//' -e 's/"frame_ms":{[^}]*},//' "$1"; }
if grep -q '"state_hash":"' "$tmp/first" && [ "$(untimed "$tmp/first")" = "$(untimed "$tmp/second")" ]; then
  pass=$((pass + 1)); else
  echo "FAIL same seed, different runs: $(cat "$tmp/first") vs $(cat "$tmp/second")"; fail=$((fail + 1)); fi

# Theme files: the derived sky and fog entries rewritten in place; bad input exits with 2 and says why.
check "theme no option"   2 "missing --sync FILE" "$bin" theme
check "theme no file"     2 "--sync: missing value" "$bin" theme --sync
check "theme bad option"  2 "unknown option \"--bogus\"" "$bin" theme --bogus
check "theme missing"     2 "no such file" "$bin" theme --sync "$tmp/none.json"
echo '{"fogColor": [1, 0,' >"$tmp/broken.json"
check "theme broken"      2 "not valid JSON" "$bin" theme --sync "$tmp/broken.json"
echo '{"gradientZeroColor": [1, 0, 0, 1], "gradientOneColor": [0, 0, 1, 1]}' >"$tmp/theme.json"
check "theme sync"        0 "" "$bin" theme --sync "$tmp/theme.json"
if grep -q '"S_RendererFog": \[0.5, 0, 0.5, 1\]' "$tmp/theme.json"; then pass=$((pass + 1)); else
  echo "FAIL theme sync wrote: $(cat "$tmp/theme.json")"; fail=$((fail + 1)); fi

echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
