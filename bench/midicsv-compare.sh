#!/usr/bin/env bash
# tunepack side by side with midicsv (a C program that parses a MIDI file
# once and prints it), on the benchmark's generated songs and on a folder of
# MIDI files, in one run on one machine:
#
#   instructions   valgrind (callgrind) counts, one run each (they do not vary)
#   wall time      the median of RUNS runs of the whole program, start included
#   peak memory    the largest resident set (GNU time), and the same for a
#                  run that only prints the usage, to tell the program's own
#                  part
#   corpus loop    every file of the folder converted one after the other,
#                  against midicsv over the same files (the median of three
#                  loops; files on which midicsv does not finish within 5 s
#                  are left out of both)
#
# usage: bench/midicsv-compare.sh [BUILD [RUNS [CORPUS]]]
#   BUILD   a build with the benchmarks (default build-bench: see README)
#   RUNS    runs per wall time (default 7)
#   CORPUS  the folder of MIDI files (default ../shared/corpus)
# Whatever is missing (midicsv, valgrind, GNU time, the folder) is said and
# its part skipped.
set -u
cd "$(dirname "$0")/.."

build=${1:-build-bench}
runs=${2:-7}
corpus=${3:-../shared/corpus}
tunepack=$build/app/tunepack
bench=$build/bench/tunepack_bench

if [ ! -x "$tunepack" ] || [ ! -x "$bench" ]; then
    echo "midicsv-compare: no $tunepack and $bench; build them first (README, Benchmarks)" >&2
    exit 2
fi
if ! command -v midicsv >/dev/null; then
    echo "midicsv-compare: midicsv is not installed (Debian package midicsv): nothing to compare with, skipped"
    exit 0
fi
havevalgrind=1
command -v valgrind >/dev/null || havevalgrind=0
gnutime=/usr/bin/time
[ -x "$gnutime" ] || gnutime=

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --songs="$work/songs" >/dev/null || exit 1

nanos() { date +%s%N; }

# Instructions of one command (stdout and stderr of the command dropped).
instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null </dev/null |
        sed -n 's/^==[0-9]*== Collected : //p'
}

# The median wall time in milliseconds (3 decimals) of RUNS runs.
walltime() {
    local i start end times=()
    for ((i = 0; i < runs; ++i)); do
        start=$(nanos)
        "$@" >/dev/null 2>&1 </dev/null
        end=$(nanos)
        times+=($((end - start)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] / 1e6 }'
}

# The largest resident set in KiB.
peakrss() {
    [ -n "$gnutime" ] || { echo "-"; return; }
    "$gnutime" -f '%M' -o "$work/rss" "$@" >/dev/null 2>&1 </dev/null
    tail -1 "$work/rss"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }

out=$work/out.sng
echo "tunepack against midicsv on $(nproc) cores; wall times are medians of $runs runs"
echo
echo "| song | events | file KiB | tunepack instructions | midicsv instructions | ratio | tunepack ms | midicsv ms | ratio | tunepack peak RSS KiB |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
declare -A instr
for name in realistic50000 realistic100000 realistic200000 realistic400000 realistic800000 realistic1600000 \
            realistic200000held; do
    song=$work/songs/$name.mid
    events=${name#realistic}
    events=${events%held}
    kib=$(( $(wc -c <"$song") / 1024 ))
    ti=-; mi=-; ir=-
    if [ "$havevalgrind" = 1 ]; then
        ti=$(instructions "$tunepack" "$song" "$out")
        instr[$name]=$ti
        # midicsv only where the ratio is a target: the 200k songs.
        if [ "$events" = 200000 ]; then
            mi=$(instructions midicsv "$song" /dev/null)
            ir=$(ratio "$ti" "$mi")
        fi
    fi
    tw=$(walltime "$tunepack" "$song" "$out")
    mw=$(walltime midicsv "$song" /dev/null)
    echo "| $name | $events | $kib | $ti | $mi | $ir | $tw | $mw | $(ratio "$tw" "$mw") | $(peakrss "$tunepack" "$song" "$out") |"
done
echo
echo "peak RSS of tunepack printing its usage only: $(peakrss "$tunepack") KiB"
if [ "$havevalgrind" = 1 ]; then
    echo "held note against the normal song (instructions): $(ratio "${instr[realistic200000held]}" "${instr[realistic200000]}")"
    printf 'each doubling of the events (instructions):'
    previous=
    for n in 50000 100000 200000 400000 800000 1600000; do
        [ -n "$previous" ] && printf ' %s' "$(ratio "${instr[realistic$n]}" "${instr[realistic$previous]}")"
        previous=$n
    done
    echo
else
    echo "valgrind is not installed: no instruction counts"
fi

echo
if [ ! -d "$corpus" ]; then
    echo "no folder $corpus: no corpus loop"
    exit 0
fi
find "$corpus" -type f | sort >"$work/all"
: >"$work/files"
left=0
while read -r f; do
    if timeout 5 midicsv "$f" /dev/null >/dev/null 2>&1 </dev/null || [ $? -ne 124 ]; then
        echo "$f" >>"$work/files"
    else
        left=$((left + 1))
    fi
done <"$work/all"
loop() {
    local f
    while read -r f; do
        "$@" "$f" >/dev/null 2>&1 </dev/null
    done <"$work/files"
}
tunepackone() { "$tunepack" "$1" "$out"; }
midicsvone() { midicsv "$1" /dev/null; }
runs=3
tl=$(walltime loop tunepackone)
ml=$(walltime loop midicsvone)
echo "corpus loop over $(wc -l <"$work/files") files of $corpus ($left left out: midicsv does not finish):" \
     "tunepack $tl ms, midicsv $ml ms, ratio $(ratio "$tl" "$ml")"
