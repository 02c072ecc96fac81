#!/usr/bin/env bash
# `make run ARGS=--mcp` is a command an agent client can be registered with: its standard output
# must carry the program's answers and nothing else (no build output, no echoed recipe).
#   make_run_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src="$1"
build="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf '%s\n' '{"jsonrpc":"2.0","id":1,"method":"ping"}' >"$work/in"
printf '%s\n' '{"id":1,"jsonrpc":"2.0","result":{}}' >"$work/want"
# As a user or a client starts it: not from inside another make.
(cd "$src" && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL ORVELANT_HOME="$work/home" \
  make run BUILD="$build" JOBS=2 ARGS=--mcp <"$work/in" >"$work/out" 2>"$work/err")
if ! cmp -s "$work/out" "$work/want"; then
  echo "standard output of make run ARGS=--mcp was not just the answer:"
  head -c 2000 "$work/out"
  exit 1
fi
