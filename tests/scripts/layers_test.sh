#!/usr/bin/env bash
# The house's arrows, drawn from the project's own includes: each room includes only the rooms
# below it. A new arrow upwards (the live cockpit reaching into the command, the captain's ear
# into the flight runner, the host into a plug-in) fails here, naming the file and the line.
# The host may share two data-only headers of frame/ with the plug-ins: the records and the
# crew-variable catalogue.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

# room: the rooms (top-level folders) it may include. A room not listed may include none.
declare -A may=(
  [platform]=""
  [frame]="platform"
  [plugins]="frame platform"
  [tools]="platform"
  [host]="platform panelcfg frame/records.h frame/crew_names.h"
  [panelcfg]=""
  [installer]="panelcfg tools platform"
  [assets]=""
  [speech]="assets"
  [sim]="host speech assets"
  [live]="sim host speech assets"
  [app]="live sim host speech assets"
)

failed=0 arrows=0
for room in "${!may[@]}"; do
  [ -d "$room" ] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    target=$(sed -n 's/.*#include "\([^"]*\)".*/\1/p' <<<"${rest#*:}")
    top=${target%%/*}
    # Includes within the room, and a plug-in's own subfolders (plugins/deckbar/flows/...).
    [ "$top" = "$room" ] && continue
    [ "$room" = plugins ] && [ -e "$(dirname "$file")/$target" ] && continue
    [ -d "$top" ] || continue
    arrows=$((arrows + 1))
    ok=0
    for allowed in ${may[$room]}; do
      if [ "$allowed" = "$top" ] || [[ "$target" == "$allowed"* && "$allowed" == */* ]]; then ok=1; fi
    done
    if [ $ok = 0 ]; then
      echo "FAILED: $file:$line: $room includes \"$target\" ($room may use: ${may[$room]:-nothing})"
      failed=$((failed + 1))
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+"' "$room" \
             --include='*.cpp' --include='*.h' --include='*.in' || true)
done
echo "layers: $arrows includes between rooms, $failed running the wrong way"
[ $failed = 0 ]
