#!/usr/bin/env bash
# The program's exit codes and standard streams, run as a user would run it.
set -u
bin="$1"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
export ORVELANT_HOME="$data"
failures=0
check() {  # description, expected, actual
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}

check "--version text" "Orvelant 0.1.0" "$("$bin" --version)"
"$bin" --version >/dev/null; check "--version exit" 0 $?

out="$("$bin" --help extra args)"; rc=$?
check "--help exit" 0 "$rc"
check "--help last line" "Workspace: $data/workspace.json" "$(printf '%s\n' "$out" | tail -n 1)"
check "--help lines" 10 "$(printf '%s\n' "$out" | wc -l)"
check "-h same as --help" "$out" "$("$bin" -h)"
check "--help creates nothing" "" "$(ls -A "$data")"

err="$("$bin" --help 2>&1 >/dev/full)"; rc=$?
check "--help to a full disk exits 101" 101 "$rc"
case "$err" in "failed printing to stdout: "*) ;; *) check "--help to a full disk message" "failed printing to stdout: ..." "$err" ;; esac

"$bin" --version >&-; check "--version with stdout closed" 0 $?

# Without a display the window cannot open: the platform's own reason, and a crash record.
err="$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin" --screen=brain 2>&1)"; rc=$?
check "window failure exit" 1 "$rc"
case "$err" in "orvelant: window failed: "?*) ;; *) check "window failure message" "orvelant: window failed: ..." "$err" ;; esac
case "$(cat "$data/crash.log")" in *"window failed: "?*) ;; *) check "window failure logged" "...window failed: ..." "$(cat "$data/crash.log")" ;; esac

echo "exit codes: $failures failed"
[ "$failures" -eq 0 ]
