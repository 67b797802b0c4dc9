#!/bin/sh
# Proves that the ending can be reached: the solver finds a route from a
# state and the route it prints replays to the ending's link screen.
#   solver_proof.sh SIM FULL_SIM fresh      from a fresh game
#   solver_proof.sh SIM FULL_SIM N          from the saved game after the
#                                           stages before stage N of FULL_SIM
#   solver_proof.sh SIM FULL_SIM walk-SEED  after a random walk of 40 taps
#                                           from a fresh game (seeded)
set -eu
sim=$1 full=$2 stage=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
if [ "$stage" = fresh ]; then
  "$sim" --solve > "$dir/route.sim"
elif [ "${stage#walk-}" != "$stage" ]; then
  "$sim" --solve --wander "${stage#walk-}" > "$dir/route.sim"
else
  # The playthrough up to the header of stage N, saving into a file.
  { echo "store-file $dir/save.db"; sed -n "/^# ---- $stage\\./q;p" "$full"; } > "$dir/prefix.sim"
  "$sim" "$dir/prefix.sim" > /dev/null
  "$sim" --solve --store "$dir/save.db" > "$dir/route.sim"
fi
"$sim" "$dir/route.sim" > /dev/null
echo "route of $(grep -c '^click' "$dir/route.sim") taps replays to the ending"
