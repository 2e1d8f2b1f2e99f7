#!/usr/bin/env bash
# Builds nothing itself: `make demo` has built the tree into $1.
set -euo pipefail
BUILD_DIR="${1:-build}"
echo "demo: the velto executable is not built yet" >&2
exit 1
