#!/bin/sh
# A feed whose per-user runtime folder is refused (here: open to other users) says why in one
# line and exits with status 1, instead of aborting.
feed="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -m 0755 "$scratch/marketbook"
status=0
XDG_RUNTIME_DIR="$scratch" MARKETBOOK_HOME="$scratch/home" "$feed" >"$scratch/out" 2>"$scratch/err" || status=$?
if [ "$status" -ne 1 ]; then
  echo "expected exit status 1, got $status"; cat "$scratch/err"; exit 1
fi
if [ "$(wc -l <"$scratch/err")" -ne 1 ] || ! grep -q "cannot serve MBFEED: .*open to other users" "$scratch/err"; then
  echo "expected one line naming the refusal:"; cat "$scratch/err"; exit 1
fi
