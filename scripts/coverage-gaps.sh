#!/usr/bin/env bash
# The gaps in a run's call counts (`velto run --call-counts FILE`), one a line:
#   component NAME   a component class never made
#   class NAME       any other class none of whose operations was called
#   host NAME        a function the host calls in the scripts, never called
# With EXCEPTIONS (a file of "KIND NAME  reason" lines, '#' comments), the
# gaps it lists are left out.
set -euo pipefail
COUNTS="${1:?usage: coverage-gaps.sh CALL_COUNTS [EXCEPTIONS]}"
EXCEPTIONS="${2:-/dev/null}"
awk -F'\t' -v ex="$EXCEPTIONS" '
  FILENAME == ex { if ($0 !~ /^#/ && split($0, w, /[ \t]+/) >= 2) skip[w[1] " " w[2]] = 1; next }
  $1 == "class" && $3 == "component" && $4 == 0 { gap = "component " $2 }
  $1 == "class" && $3 == "class" && $5 == 0 { gap = "class " $2 }
  $1 == "host" && $3 == 0 { gap = "host " $2 }
  gap != "" { if (!(gap in skip)) print gap; gap = "" }
' "$EXCEPTIONS" "$COUNTS"
