#!/bin/sh
# Runs a test program with a per-user state folder of its own (registry, settings, INI files,
# mapped drives), so that tests running side by side never share state. The folder is removed
# afterwards unless MARKETBOOK_KEEP_TEST_HOME is set.
base=$1
shift
mkdir -p "$base" || exit 1
home=$(mktemp -d "$base/home.XXXXXX") || exit 1
# The sanitizer runtime's tracking of dynamic TLS blocks misreads a thread's TLS vector once
# enough servers are loaded into one process, and the leak check at exit then crashes. The blocks
# stay reachable from the thread's static TLS, so the leak check loses nothing without it.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0" MARKETBOOK_HOME=$home "$@"
rc=$?
if [ -z "$MARKETBOOK_KEEP_TEST_HOME" ]; then rm -rf "$home"; fi
exit $rc
