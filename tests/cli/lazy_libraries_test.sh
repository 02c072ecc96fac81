#!/usr/bin/env bash
# The one-shot commands and an MCP session that routes nothing must not load the HTTP library
# (and its two dozen dependencies); a route_task, which asks the classifier, loads it. None of
# them loads the font libraries, which only the window's atlas needs.
#   lazy_libraries_test.sh BINARY
set -euo pipefail
bin="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export ORVELANT_HOME="$home" ORVELANT_OVIX_URL="http://127.0.0.1:9"
loads_curl() { grep -q 'calling init: .*libcurl' "$1"; }
loads_fonts() { grep -q 'calling init: .*lib\(freetype\|fontconfig\)' "$1"; }
fail=0
for args in --version --help; do
  LD_DEBUG=libs "$bin" "$args" >/dev/null 2>"$home/libs"
  if loads_curl "$home/libs"; then echo "$args loads the HTTP library"; fail=1; fi
  if loads_fonts "$home/libs"; then echo "$args loads a font library"; fail=1; fi
done
init='{"jsonrpc":"2.0","id":1,"method":"initialize","params":{}}'
route='{"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"route_task","arguments":{"task":"fix the cache","install":false}}}'
printf '%s\n' "$init" '{"jsonrpc":"2.0","id":3,"method":"tools/list"}' | LD_DEBUG=libs "$bin" --mcp >/dev/null 2>"$home/libs"
if loads_curl "$home/libs"; then echo "initialize loads the HTTP library"; fail=1; fi
if loads_fonts "$home/libs"; then echo "initialize loads a font library"; fail=1; fi
printf '%s\n' "$init" "$route" | LD_DEBUG=libs "$bin" --mcp >"$home/out" 2>"$home/libs"
if ! loads_curl "$home/libs"; then echo "route_task did not load the HTTP library"; fail=1; fi
if [ "$(wc -l <"$home/out")" -ne 2 ]; then echo "route_task got no answer"; fail=1; fi
exit $fail
