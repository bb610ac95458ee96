#!/usr/bin/env bash
# The round trip MIDI file -> song file -> MIDI file over a folder of MIDI
# files from everywhere. For every file that tunepack converts (a.sng):
#
#   sng2mid a.sng b.mid       must succeed (a song without tracks is refused
#                             as such and counts as empty)
#   tunepack b.mid c.sng      must succeed, and c.sng must hold exactly the
#                             note starts (with velocities) and ends of a.sng:
#                             b.mid has the song's notes (notes of one key
#                             that overlap may pair up differently, which a
#                             MIDI file leaves open)
#   notecompare in.mid b.mid  how many notes of the original the song keeps
#                             at the same times (96 units per beat)
#
# Prints the totals, among them the share of the original notes that come
# back at the same start and end. Anything else fails the run: a crash or a
# sanitizer report, a refusal, different notes, no result in time.
#
# usage: roundtrip.sh TUNEPACK SNG2MID NOTECOMPARE CORPUSDIR [EVERY [SECONDS PER FILE]]
# EVERY n takes every n-th file only (1, the default: all). Exits 77
# (skipped) when CORPUSDIR does not exist.
set -u

if [ $# -lt 4 ]; then
    echo "usage: roundtrip.sh TUNEPACK SNG2MID NOTECOMPARE CORPUSDIR [EVERY [SECONDS PER FILE]]" >&2
    exit 2
fi
tunepack=$1
sng2mid=$2
notecompare=$3
corpus=$4
every=${5:-1}
limit=${6:-60}

if [ ! -d "$corpus" ]; then
    echo "round trip: no folder $corpus, skipped"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A sanitizer report must not pass for a program's own status 1.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}exitcode=99"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}exitcode=99"

# One line per file: VERDICT <tab> ORIGINAL NOTES <tab> KEPT <tab> SAME START <tab> DETAIL <tab> FILE
checkone() {
    local f=$1 dir rc counts a kept start
    dir=$(mktemp -d "$work/f.XXXXXX")
    verdict() { printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "${2:-0}" "${3:-0}" "${4:-0}" "${5:-}" "$f"; rm -rf "$dir"; }
    timeout "$limit" "$tunepack" -q "$f" "$dir/a.sng" >/dev/null 2>"$dir/err1" </dev/null
    rc=$?
    if [ ! -f "$dir/a.sng" ]; then
        [ "$rc" -le 1 ] && { verdict refused; return; }
        verdict failed 0 0 0 "tunepack: status $rc"; return
    fi
    timeout "$limit" "$sng2mid" "$dir/a.sng" "$dir/b.mid" >/dev/null 2>"$dir/err2" </dev/null
    rc=$?
    if grep -qE 'Sanitizer|runtime error:' "$dir/err2"; then
        verdict failed 0 0 0 "sng2mid: $(grep -m1 -E 'Sanitizer|runtime error:' "$dir/err2")"; return
    fi
    if [ "$rc" -eq 1 ] && [ "$(cat "$dir/err2")" = "error: song 0 holds no tracks" ]; then
        verdict empty; return
    fi
    if [ "$rc" -ne 0 ] || [ -s "$dir/err2" ]; then
        verdict failed 0 0 0 "sng2mid: status $rc: $(head -c 200 "$dir/err2" | tr '\n' '|')"; return
    fi
    timeout "$limit" "$tunepack" -q "$dir/b.mid" "$dir/c.sng" >/dev/null 2>"$dir/err3" </dev/null
    rc=$?
    if [ "$rc" -ne 0 ]; then
        verdict failed 0 0 0 "tunepack on the round trip: status $rc: $(head -c 200 "$dir/err3" | tr '\n' '|')"; return
    fi
    if ! "$notecompare" "$dir/a.sng" "$dir/c.sng" >"$dir/cmp" 2>&1; then
        verdict failed 0 0 0 "the song's notes differ after the round trip: $(cat "$dir/cmp")"; return
    fi
    counts=$("$notecompare" "$f" "$dir/b.mid" 2>&1)
    rc=$?
    if [ "$rc" -gt 1 ]; then
        verdict failed 0 0 0 "notecompare: $counts"; return
    fi
    # "A 120 notes, B 118 notes: 118 identical, 117 at the same times, 118 at the same start; ..."
    a=$(printf '%s' "$counts" | sed -n 's/^A \([0-9]*\) notes.*/\1/p')
    kept=$(printf '%s' "$counts" | sed -n 's/.* \([0-9]*\) at the same times.*/\1/p')
    start=$(printf '%s' "$counts" | sed -n 's/.* \([0-9]*\) at the same start;.*/\1/p')
    if cmp -s "$dir/a.sng" "$dir/c.sng"; then
        verdict identical "$a" "$kept" "$start"
    else
        verdict samenotes "$a" "$kept" "$start"
    fi
}
export -f checkone
export tunepack sng2mid notecompare limit work

jobs=$(nproc 2>/dev/null || echo 2)
find "$corpus" -type f -print0 | sort -z | awk -v RS='\0' -v ORS='\0' -v n="$every" '(NR - 1) % n == 0' |
    xargs -0 -n 1 -P "$jobs" bash -c 'checkone "$1"' _ >"$work/results"

total=$(wc -l <"$work/results")
count() { awk -F'\t' -v v="$1" '$1 == v' "$work/results" | wc -l; }
sum() { awk -F'\t' -v c="$1" '$1 == "identical" || $1 == "samenotes" { s += $c } END { print s + 0 }' "$work/results"; }
notes=$(sum 2)
kept=$(sum 3)
start=$(sum 4)
share() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f %%", 100 * a / b; else print "-" }'; }

echo "round trip: $total files under $corpus (every $every), at most ${limit}s a step"
echo "  song file identical after the round trip: $(count identical)"
echo "  same notes, other bytes: $(count samenotes)"
echo "  songs without tracks: $(count empty)"
echo "  refused by tunepack: $(count refused)"
echo "  notes of the originals: $notes; at the same start and end in the round trip: $kept ($(share "$kept" "$notes")); at the same start: $start ($(share "$start" "$notes"))"
failed=$(count failed)
if [ "$failed" -ne 0 ]; then
    echo "  FAILED: $failed"
    awk -F'\t' '$1 == "failed" { print "    " $6 ": " $5 }' "$work/results"
fi
echo "round trip: $((total - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
