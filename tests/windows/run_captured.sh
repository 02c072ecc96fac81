#!/bin/sh
# Runs a test program under Wine with its output in a file, shown once the program has ended.
# Wine's console host for a child started without a window can outlive the program and keep its
# output open, and the test runner would wait for that output to close.
out=$(mktemp)
"$@" >"$out" 2>&1
rc=$?
cat "$out"
rm -f "$out"
exit $rc
