#!/usr/bin/env bash
# The headless probe as a user runs it: no display, TMPDIR at an empty folder.
set -u
bin="$1"
golden="$2"
fail() { echo "FAIL: $*"; exit 1; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/t"

# The whole listing matches the golden file, and the folder is empty afterwards.
# The user's own data folder is never resolved into: none of these places appears.
env -u DISPLAY TMPDIR="$tmp/t" ORVELANT_HOME="$tmp/home" XDG_DATA_HOME="$tmp/xdg" HOME="$tmp/userhome" APPDATA="$tmp/appdata" \
  "$bin" --probe-ui > "$tmp/out" || fail "exit code $?"
for p in home xdg userhome appdata; do [ ! -e "$tmp/$p" ] || fail "the probe touched $p"; done
# ORV_UPDATE_GOLDEN=1 rewrites the golden file after a deliberate change to what the pass paints.
[ -n "${ORV_UPDATE_GOLDEN:-}" ] && cp "$tmp/out" "$golden"
diff -u "$golden" "$tmp/out" || fail "listing differs from the golden file"
[ -z "$(ls -A "$tmp/t")" ] || fail "the temporary folder is not empty: $(ls -A "$tmp/t")"
head -1 "$tmp/out" | grep -Eq '^shapes: [0-9]+$' || fail "first line"
lines=$(($(wc -l < "$tmp/out") - 1))
[ "$lines" -ge 1 ] && [ "$lines" -le 401 ] || fail "$lines shape lines"

# A start screen on the same command line changes nothing.
env -u DISPLAY TMPDIR="$tmp/t" "$bin" --probe-ui --screen runs > "$tmp/out2" || fail "exit code with --screen"
cmp -s "$tmp/out" "$tmp/out2" || fail "--screen runs changed the listing"

# A probe folder left behind by this process id is reused and removed.
env -u DISPLAY TMPDIR="$tmp/t" bash -c 'mkdir -p "$TMPDIR/orvelant-probe-$$"; chmod 755 "$TMPDIR/orvelant-probe-$$";
  printf x > "$TMPDIR/orvelant-probe-$$/left-behind"; exec "$0" --probe-ui' "$bin" > "$tmp/out3" || fail "reuse exit code"
cmp -s "$tmp/out" "$tmp/out3" || fail "reused folder changed the listing"
[ -z "$(ls -A "$tmp/t")" ] || fail "a reused folder was not removed"

# One that is a link to somewhere else is not used: exit 1, and the target is untouched.
mkdir "$tmp/elsewhere"
env -u DISPLAY TMPDIR="$tmp/t" bash -c 'ln -s "$1" "$TMPDIR/orvelant-probe-$$"; exec "$0" --probe-ui' "$bin" "$tmp/elsewhere" \
  > "$tmp/out4" 2> "$tmp/err4"
rc=$?
[ "$rc" -eq 1 ] || fail "a linked probe folder gave exit code $rc"
[ -z "$(ls -A "$tmp/elsewhere")" ] || fail "the link's target was written: $(ls -A "$tmp/elsewhere")"
[ ! -s "$tmp/out4" ] || fail "printed a listing over a linked folder"
echo ok
