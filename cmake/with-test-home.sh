#!/bin/sh
# Runs a test program with a per-user state folder of its own (registry, settings, INI files,
# mapped drives), so that tests running side by side never share state. The folder is removed
# afterwards unless MARKETBOOK_KEEP_TEST_HOME is set.
base=$1
shift
mkdir -p "$base" || exit 1
home=$(mktemp -d "$base/home.XXXXXX") || exit 1
MARKETBOOK_HOME=$home "$@"
rc=$?
if [ -z "$MARKETBOOK_KEEP_TEST_HOME" ]; then rm -rf "$home"; fi
exit $rc
