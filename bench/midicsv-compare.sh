#!/usr/bin/env bash
# tunepack side by side with midicsv (a C program that parses a MIDI file
# once and prints it), on the benchmark's generated songs and on a folder of
# MIDI files, in one run on one machine. The workloads: the realistic song
# of 16 channels at 50,000 to 1,600,000 events (and at 200,000 with one note
# held throughout), the long song of 16 channels (200,000 events of notes,
# 715 measures: most of them past what a song stores), the song of 65
# tracks, Schubert's symphony D944 from the corpus (21 tracks) and the slow
# input of ../shared/fixtures (notes held over thousands of measures):
#
#   instructions   valgrind (callgrind) counts, one run each (they do not vary)
#   wall time      the median of RUNS runs of the whole program, start included,
#                  tunepack and midicsv by turns
#   peak memory    the largest resident set (GNU time), and the same for a
#                  run that only prints the usage, to tell the program's own
#                  part; and the peak heap of the 200k song (valgrind massif,
#                  of a program linked with the shared C library)
#   corpus loop    every file of the folder converted one after the other,
#                  against midicsv over the same files (the median of three
#                  loops each, by turns; files on which midicsv does not finish within 5 s
#                  are left out of both)
#
# usage: bench/midicsv-compare.sh [BUILD [RUNS [CORPUS [FIXTURES]]]]
#   BUILD     a build with the benchmarks (default build-bench: see README)
#   RUNS      runs per wall time (default 7)
#   CORPUS    the folder of MIDI files (default ../shared/corpus)
#   FIXTURES  the folder of the slow input (default ../shared/fixtures)
# Whatever is missing (midicsv, valgrind, GNU time, the folders, the
# symphony, the slow input) is said and its part skipped.
set -u
cd "$(dirname "$0")/.."

build=${1:-build-bench}
runs=${2:-7}
corpus=${3:-../shared/corpus}
fixtures=${4:-../shared/fixtures}
symphony=$corpus/real/melanchall__drywetmidi/Resources__MIDI_files__Valid__MultiTrack__Large__Symphony_D944_n9_4mov___Great__.mid
slowinput=$fixtures/slow-measure-appends.mid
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

# The median wall times in milliseconds (3 decimals) of RUNS runs of two
# commands, given as two function names, run by turns so that the machine's
# other load falls on both alike: prints "A B".
walltimes() {
    local i start end a=() b=()
    for ((i = 0; i < runs; ++i)); do
        start=$(nanos); "$1" >/dev/null 2>&1 </dev/null; end=$(nanos); a+=($((end - start)))
        start=$(nanos); "$2" >/dev/null 2>&1 </dev/null; end=$(nanos); b+=($((end - start)))
    done
    printf '%s %s\n' "$(median "${a[@]}")" "$(median "${b[@]}")"
}
median() { printf '%s\n' "$@" | sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] / 1e6 }'; }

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
declare -A instr wall midiwall minstr rss path
for name in realistic50000 realistic100000 realistic200000 realistic400000 realistic800000 realistic1600000; do
    path[$name]=$work/songs/$name.mid
done
path[realistic200000held]=$work/songs/realistic200000held.mid
path[long200000]=$work/songs/long200000.mid
path[tracks65x200000]=$work/songs/tracks65x200000.mid
names="realistic50000 realistic100000 realistic200000 realistic400000 realistic800000 realistic1600000
       realistic200000held long200000 tracks65x200000"
if [ -f "$symphony" ]; then
    path[symphonyD944]=$symphony
    names="$names symphonyD944"
else
    echo "no $symphony: the symphony is left out" >&2
fi
if [ -f "$slowinput" ]; then
    path[slowinput]=$slowinput
    names="$names slowinput"
else
    echo "no $slowinput: the slow input is left out" >&2
fi
# midicsv's instructions only where a ratio is a target.
compared=" realistic200000 realistic200000held long200000 tracks65x200000 symphonyD944 slowinput "
for name in $names; do
    song=${path[$name]}
    events=${name//[!0-9]/}
    case $name in symphonyD944) events=-;; slowinput) events=-;; tracks65x200000) events=200000;; esac
    kib=$(( $(wc -c <"$song") / 1024 ))
    ti=-; mi=-; ir=-
    if [ "$havevalgrind" = 1 ]; then
        ti=$(instructions "$tunepack" "$song" "$out")
        instr[$name]=$ti
        if [[ $compared == *" $name "* ]]; then
            mi=$(instructions midicsv "$song" /dev/null)
            minstr[$name]=$mi
            ir=$(ratio "$ti" "$mi")
        fi
    fi
    tunepacksong() { "$tunepack" "$song" "$out"; }
    midicsvsong() { midicsv "$song" /dev/null; }
    read -r tw mw <<<"$(walltimes tunepacksong midicsvsong)"
    wall[$name]=$tw
    midiwall[$name]=$mw
    rss[$name]=$(peakrss "$tunepack" "$song" "$out")
    echo "| $name | $events | $kib | $ti | $mi | $ir | $tw | $mw | $(ratio "$tw" "$mw") | ${rss[$name]} |"
done
echo

# The targets, each with its figure: "ok" or "MISSED".
verdict() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { print (v != "-" && v >= lo && v <= hi) ? "ok" : "MISSED" }'; }
normal=realistic200000
held=realistic200000held
usage=$(peakrss "$tunepack")
echo "targets (ratios of tunepack to midicsv unless said):"
if [ "$havevalgrind" = 1 ]; then
    for target in "$normal 0.2" "long200000 0.2" "tracks65x200000 0.25" "symphonyD944 0.25"; do
        read -r name most <<<"$target"
        [ -n "${instr[$name]:-}" ] || continue
        r=$(ratio "${instr[$name]}" "${minstr[$name]}")
        echo "  $name instructions: $r (at most $most) $(verdict "$r" 0 "$most")"
    done
    r=$(ratio "${instr[$held]}" "${instr[$normal]}")
    echo "  held note against the normal song, instructions: $r (at most 1.05) $(verdict "$r" 0 1.05)"
    printf '  each doubling of the events, instructions (2.0 +- 0.1):'
    previous=
    for n in 50000 100000 200000 400000 800000 1600000; do
        if [ -n "$previous" ]; then
            r=$(ratio "${instr[realistic$n]}" "${instr[realistic$previous]}")
            printf ' %s %s' "$r" "$(verdict "$r" 1.9 2.1)"
        fi
        previous=$n
    done
    echo
    if [ -n "${instr[slowinput]:-}" ]; then
        perbyte() { awk -v i="$1" -v b="$2" 'BEGIN { printf "%.0f", i / b }'; }
        s=$(perbyte "${instr[slowinput]}" "$(wc -c <"$slowinput")")
        b=$(perbyte "${instr[$normal]}" "$(wc -c <"${path[$normal]}")")
        r=$(ratio "$s" "$b")
        echo "  slow input, instructions per byte: $s against the $normal song's $b: $r (at most 2) $(verdict "$r" 0 2)"
    fi
    valgrind --tool=massif --massif-out-file="$work/massif" "$tunepack" "${path[$normal]}" "$out" >/dev/null 2>&1 </dev/null
    heap=$(awk -F= '/^mem_heap_B=/ { h = $2 } /^mem_heap_extra_B=/ { if (h + $2 > m) m = h + $2 } END { printf "%d", m / 1024 }' "$work/massif")
    if [ "$heap" -gt 0 ]; then
        echo "  $normal peak heap (massif, with malloc's own bytes): $heap KiB"
    else
        echo "  no peak heap: massif cannot follow the heap of a statically linked program (-DTUNEPACK_STATIC=OFF)"
    fi
else
    echo "  valgrind is not installed: no instruction counts and no peak heap"
fi
# The whole resident set of the 200k song when the one reading came (4.1 MiB).
echo "  $normal peak resident set, the whole process: ${rss[$normal]} KiB (at most 4198 KiB) $(verdict "${rss[$normal]}" 0 4198);" \
     "printing the usage only: $usage KiB"
echo
if [ ! -d "$corpus" ]; then
    echo "no folder $corpus: no corpus loop"
    exit 0
fi
find "$corpus" -type f | sort >"$work/all"
: >"$work/files"
left=0
while read -r f; do
    # (a crash of midicsv counts as finishing; the shell's report of it is
    # not shown)
    if { timeout 5 midicsv "$f" /dev/null >/dev/null 2>&1 </dev/null; } 2>/dev/null || [ $? -ne 124 ]; then
        echo "$f" >>"$work/files"
    else
        left=$((left + 1))
    fi
done <"$work/all"
tunepackloop() {
    local f
    while read -r f; do
        "$tunepack" "$f" "$out"
    done <"$work/files"
}
midicsvloop() {
    local f
    while read -r f; do
        { midicsv "$f" /dev/null; } 2>/dev/null
    done <"$work/files"
}
runs=3
read -r tl ml <<<"$(walltimes tunepackloop midicsvloop)"
r=$(ratio "$tl" "$ml")
echo "corpus loop over $(wc -l <"$work/files") files of $corpus ($left left out: midicsv does not finish):" \
     "tunepack $tl ms, midicsv $ml ms, ratio $r (at most 1.5) $(verdict "$r" 0 1.5)"
