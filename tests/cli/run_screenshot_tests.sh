#!/usr/bin/env bash
# Screenshots from the command line, offscreen: a PNG of the asked size at the asked frame; a file
# that cannot be written fails the run with a reason; bad --at and --size values are refused.
set -u
bin=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pass=0
fail=0
ok() { pass=$((pass + 1)); }
bad() { echo "FAIL $*"; fail=$((fail + 1)); }

demo="$src/tests/render/assets"
"$bin" sim --assets "$demo" --data-dir "$tmp/d" --frames 20 --screenshot "$tmp/at.png" --at 5 >"$tmp/out" 2>"$tmp/err"
[ $? -eq 0 ] && ok || { bad "screenshot at a frame: exit code"; cat "$tmp/err"; }
# PNG signature, then the IHDR width and height: 540 x 960 by default.
if [ "$(head -c 8 "$tmp/at.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] &&
   [ "$(od -An -tu1 -j16 -N8 "$tmp/at.png" | tr -s ' ' | sed 's/^ //')" = "0 0 2 28 0 0 3 192" ]; then ok; else bad "not a 540x960 PNG"; fi
grep -q '"frames":20' "$tmp/out" && ok || bad "the run did not go on after the screenshot: $(cat "$tmp/out")"

"$bin" sim --assets "$demo" --data-dir "$tmp/d" --frames 3 --screenshot "$tmp/end.png" --size 320x480 >/dev/null 2>"$tmp/err"
if [ $? -eq 0 ] && [ "$(od -An -tu1 -j16 -N8 "$tmp/end.png" | tr -s ' ' | sed 's/^ //')" = "0 0 1 64 0 0 1 224" ]; then ok; else
  bad "screenshot at the end with --size 320x480"; cat "$tmp/err"; fi

"$bin" sim --assets "$demo" --data-dir "$tmp/d" --frames 3 --screenshot "$tmp/none/x.png" >/dev/null 2>"$tmp/err"
[ $? -eq 1 ] && grep -q "cannot be written" "$tmp/err" && ok || { bad "unwritable screenshot: exit or message"; cat "$tmp/err"; }

check() {  # name, stderr pattern, args...
  local name=$1 pattern=$2; shift 2
  "$bin" "$@" >/dev/null 2>"$tmp/err"
  [ $? -eq 2 ] && grep -q -- "$pattern" "$tmp/err" && ok || { bad "$name"; cat "$tmp/err"; }
}
check "at without screenshot" "--at: needs --screenshot" sim --at 3
check "at past the end" "--at: frame 50 comes after the last frame" sim --frames 10 --screenshot x.png --at 50
check "at zero" "--at: expected a whole number" sim --screenshot x.png --at 0
check "bad size" "--size: expected WxH" sim --size 540 
check "tiny size" "--size: expected WxH" play --size 10x10
check "frames on play" "unknown option \"--frames\"" play --frames 3

echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
