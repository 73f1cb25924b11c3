#!/usr/bin/env bash
# Every option that the player's --help lists is described in the manual page.
#   man_page_options.sh PLAYER MANPAGE
set -euo pipefail
player="$1" manual="$2"
text="$(LC_ALL=C MANWIDTH=200 man -l "$manual" 2>/dev/null)" || { echo "$manual: man cannot read it" >&2; exit 1; }
missing=0
for option in $("$player" --help | grep -o -- '--[a-z-]*' | sort -u); do
  grep -qE -- "$option([^a-z-]|$)" <<<"$text" || { echo "$manual: $option (from --help) is not described" >&2; missing=1; }
done
exit $missing
