#!/usr/bin/env bash
# tunepack -d over a folder of MIDI files, in one run, against a shell loop
# of midicsv (a C program that parses a MIDI file once and prints it) over
# the same files, each printing into /dev/null: the wall time of both, by
# turns, the median of RUNS runs each, and their ratio (target: at most 0.5).
# The song files go into a fresh folder each run, and are put on the disk
# at the end of the run, as -d does.
#
# usage: bench/batch-compare.sh [TUNEPACK [RUNS [FOLDER]]]
#   TUNEPACK  the program (default build/app/tunepack, the Release preset)
#   RUNS      runs of each (default 3)
#   FOLDER    the MIDI files, every file below it (default ../shared/corpus/real)
# The names are DOS names (--dos-names): files of the folder's subfolders
# may share a name, which -d alone refuses.
set -u
cd "$(dirname "$0")/.."

tunepack=${1:-build/app/tunepack}
runs=${2:-3}
folder=${3:-../shared/corpus/real}

if [ ! -x "$tunepack" ]; then
    echo "batch-compare: no $tunepack; build it first (README, Benchmarks)" >&2
    exit 2
fi
if ! command -v midicsv >/dev/null; then
    echo "batch-compare: midicsv is not installed (Debian package midicsv): nothing to compare with, skipped"
    exit 0
fi
if [ ! -d "$folder" ]; then
    echo "batch-compare: no folder $folder: skipped"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Files that midicsv cannot read (it reports an error, crashes, or loops
# on some damaged files, not on every run alike) are left out of both.
files=()
left=0
while read -r f; do
    if { timeout 5 midicsv "$f" /dev/null >/dev/null 2>&1 </dev/null; } 2>/dev/null; then
        files+=("$f")
    else
        left=$((left + 1))
    fi
done < <(find "$folder" -type f | sort)

nanos() { date +%s%N; }

batch() {
    rm -rf "$work/out"
    "$tunepack" -q --dos-names -d "$work/out" "${files[@]}" >/dev/null 2>&1
}
loop() {
    local f
    for f in "${files[@]}"; do
        { midicsv "$f" /dev/null; } >/dev/null 2>&1 </dev/null
    done
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$work/batch"
: >"$work/loop"
for ((i = 0; i < runs; i++)); do
    t0=$(nanos); batch; t1=$(nanos); loop; t2=$(nanos)
    echo $(((t1 - t0) / 1000)) >>"$work/batch"
    echo $(((t2 - t1) / 1000)) >>"$work/loop"
done
b=$(median <"$work/batch")
l=$(median <"$work/loop")
batch
converted=$(ls "$work/out" | wc -l)
awk -v b="$b" -v l="$l" -v n="${#files[@]}" -v c="$converted" -v left="$left" -v f="$folder" 'BEGIN {
    r = b / l
    printf "%d files of %s (%d left out: midicsv cannot read them; %d song files written): " \
           "tunepack -d %.1f ms, midicsv loop %.1f ms, ratio %.3f (at most 0.5) %s\n",
           n, f, left, c, b / 1000, l / 1000, r, r <= 0.5 ? "ok" : "MISSED"
}'
