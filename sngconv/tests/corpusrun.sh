#!/usr/bin/env bash
# Converts every file of a folder of MIDI files from everywhere (good,
# damaged, not MIDI at all) and checks what each conversion left:
#
#   converted                 status 0 and a song file that sngdump accepts
#   converted after errors    status 1 and a song file that sngdump accepts
#                             (a damaged file: what was read before the damage)
#   refused                   status 1, refusal errors only, and the target
#                             exactly as it was before
#
# Anything else fails the run: another status, a crash or a sanitizer report,
# no result within the time limit, a song file that sngdump rejects, a
# status 0 after an error, or a temporary file left beside the target.
#
# With RESULTS, a file of recorded conversions, each conversion must also
# give exactly what is recorded for its file: the exit status, the song
# file's bytes and every byte of standard error (progress lines included),
# compared by their SHA-256. RESULTS names each file by a digest of its path
# in the corpus, so that it holds no names of other people's files. A
# conversion that changes on purpose is recorded anew with TUNEPACK_RECORD=1
# in the environment, which writes RESULTS from this run instead of
# comparing. Files without a record are counted, not failed.
#
# usage: corpusrun.sh TUNEPACK SNGDUMP CORPUSDIR [SECONDS PER FILE [RESULTS]]
# Exits 77 (skipped) when CORPUSDIR does not exist.
set -u

if [ $# -lt 3 ]; then
    echo "usage: corpusrun.sh TUNEPACK SNGDUMP CORPUSDIR [SECONDS PER FILE [RESULTS]]" >&2
    exit 2
fi
absolute() { (cd "$(dirname "$1")" && printf '%s/%s' "$(pwd)" "$(basename "$1")"); }
tunepack=$(absolute "$1")
sngdump=$2
corpus=$3
limit=${4:-60}
results=${5:-}
export LC_ALL=C # one order of the file names for sort and join

if [ ! -d "$corpus" ]; then
    echo "corpus: no folder $corpus, skipped"
    exit 77
fi
corpus=$(cd "$corpus" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A sanitizer report must not pass for the converter's own status 1.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}exitcode=99"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}exitcode=99"

# The errors that refuse a file before anything is written: the input's
# (cannot open, header, division) and the output's (too large, cannot write).
refusal='^error: (cannot open .*|missing midi header MThd|illegal midi header|unexpected end of file|unsupported midi time division \(SMPTE or zero\)|song too large for the song file .*|cannot write .*)$'

# A short digest of a file's bytes.
digest() { sha256sum <"$1" | cut -c1-16; }

# One line per file: VERDICT <tab> DETAIL <tab> FILE <tab> STATUS SONG MESSAGES KEY
# (the last four as the results file records them: the exit status, the
# digests of the song file, "-" when none was written, and of standard error,
# and the digest of the file's name).
# The file is named relative to the corpus, from inside it, so that messages
# naming it do not depend on where the corpus lies.
checkone() {
    local f=$1 dir out rc errors verdict detail song
    dir=$(mktemp -d "$work/f.XXXXXX")
    out=$dir/out.sng
    printf 'a song the user keeps\n' >"$dir/before"
    cp "$dir/before" "$out"
    (cd "$corpus" && timeout "$limit" "$tunepack" "$f" "$out" >/dev/null 2>"$dir/err" </dev/null)
    rc=$?
    errors=$(tr '\r' '\n' <"$dir/err" | grep '^error: ' | sort -u)
    verdict=failed
    if grep -qE 'Sanitizer|runtime error:' "$dir/err"; then
        detail="sanitizer: $(grep -m1 -E 'Sanitizer|runtime error:' "$dir/err")"
    elif [ "$rc" -eq 124 ]; then
        detail="no result within ${limit}s"
    elif [ "$rc" -ne 0 ] && [ "$rc" -ne 1 ]; then
        detail="exit status $rc"
    elif [ "$(ls -A "$dir" | wc -l)" -ne 3 ]; then
        detail="files left beside the target: $(ls -A "$dir" | tr '\n' ' ')"
    elif cmp -s "$dir/before" "$out"; then
        if [ "$rc" -eq 0 ]; then
            detail="status 0 but no song file"
        elif [ -n "$errors" ] && ! printf '%s\n' "$errors" | grep -qvE "$refusal"; then
            # Every error is a refusal (a header cut inside its length says
            # that the file ends and that the header is too short).
            verdict=refused
            detail=$(printf '%s\n' "$errors" | head -1)
            detail=${detail#error: }
        else
            detail="no song file, and not refused: $(printf '%s' "$errors" | tr '\n' '|')"
        fi
    elif ! "$sngdump" "$out" >/dev/null 2>&1; then
        detail="sngdump rejects the song file"
    elif [ "$rc" -eq 0 ]; then
        if [ -n "$errors" ]; then
            detail="status 0 after $(printf '%s' "$errors" | head -1)"
        else
            verdict=converted
            detail=
        fi
    else
        verdict=salvaged
        detail=$(printf '%s' "$errors" | head -1)
        detail=${detail#error: }
    fi
    song=-
    cmp -s "$dir/before" "$out" || song=$(digest "$out")
    # A message naming the song file names its folder as DIR.
    sed "s|$dir|DIR|g" "$dir/err" >"$dir/messages"
    printf '%s\t%s\t%s\t%s %s %s %s\n' "$verdict" "$detail" "$f" "$rc" "$song" "$(digest "$dir/messages")" \
        "$(printf '%s' "$f" | sha256sum | cut -c1-16)"
    rm -rf "$dir"
}
export -f checkone digest
export tunepack sngdump limit work refusal corpus

jobs=$(nproc 2>/dev/null || echo 2)
(cd "$corpus" && find . -type f -print0) | sort -z | xargs -0 -n 1 -P "$jobs" bash -c 'checkone "$1"' _ >"$work/results"

total=$(wc -l <"$work/results")
count() { awk -F'\t' -v v="$1" '$1 == v' "$work/results" | wc -l; }
# Counts of each detail of one verdict, most frequent first.
details() {
    awk -F'\t' -v v="$1" '$1 == v { print $2 }' "$work/results" | sed 's/[0-9][0-9]* bytes/N bytes/; s/ (.*//' |
        sort | uniq -c | sort -rn | sed 's/^/    /'
}

echo "corpus: $total files under $corpus, at most ${limit}s each"
echo "  converted: $(count converted)"
echo "  converted after errors (song written with what was read before the damage): $(count salvaged)"
details salvaged
echo "  refused (nothing written): $(count refused)"
details refused
failed=$(count failed)
if [ "$failed" -ne 0 ]; then
    echo "  FAILED: $failed"
    awk -F'\t' '$1 == "failed" { print "    " $3 ": " $2 }' "$work/results"
fi

# The recorded conversions: "STATUS SONG MESSAGES KEY" per line.
if [ -n "$results" ]; then
    awk -F'\t' '{ print $4 }' "$work/results" | sort -k4 >"$work/now"
    if [ "${TUNEPACK_RECORD:-}" = 1 ]; then
        cp "$work/now" "$results"
        echo "  recorded: $(wc -l <"$results") conversions in $results"
    elif [ ! -f "$results" ]; then
        echo "  no recorded conversions in $results"
    else
        sort -k4 "$results" >"$work/then"
        join -1 4 -2 4 -o 0,1.1,1.2,1.3,2.1,2.2,2.3 "$work/then" "$work/now" |
            awk '$2 != $5 || $3 != $6 || $4 != $7' >"$work/changed"
        changed=$(wc -l <"$work/changed")
        unrecorded=$(join -v 2 -1 4 -2 4 "$work/then" "$work/now" | wc -l)
        echo "  the same as recorded (status, song file and messages): $(( $(wc -l <"$work/now") - changed - unrecorded ))," \
             "not recorded: $unrecorded"
        if [ "$changed" -ne 0 ]; then
            echo "  CHANGED: $changed (record anew with TUNEPACK_RECORD=1 when that is meant)"
            # Each key named by its file again.
            awk -F'\t' 'NR == FNR { split($4, w, " "); name[w[4]] = $3; next }
                        { split($0, c, " ")
                          what = c[2] != c[5] ? "status " c[2] " -> " c[5] : c[3] != c[6] ? "song file" : "messages"
                          print "    " name[c[1]] ": " what }' "$work/results" "$work/changed" | head -50
            failed=$((failed + changed))
        fi
    fi
fi

passed=$((total - failed))
echo "corpus: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
