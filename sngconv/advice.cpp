/*
 * Turns the figures of a conversion report into sentences for the user. advice() checks lost
 * notes, clamped tempos, damage and ignored arguments in that order and collects a note for what
 * applies, so a report with none of them yields an empty list; giveadvice() passes the list to the
 * messages in the same order. disknote() stands apart: it needs only the file size, and its caller
 * has to deliver the text.
 */
#include "sngconv/advice.h"

#include <cstdint>

#include "fatdisk/disk.h"
#include "sngconv/conversion.h"
#include "sngconv/trackbuffer.h"

namespace sngconv {

namespace {

// The bars of one song of the song file.
constexpr std::size_t blockbars = TrackBuffer::storedmeasures;

// Whole seconds of a time in microseconds, rounded.
std::int64_t wholeseconds(std::int64_t microseconds)
{
    // The sign is dropped and halves round away from zero: -1500000 gives 2. clampnote() puts the
    // direction into words instead.
    const std::int64_t magnitude = microseconds < 0 ? -microseconds : microseconds;
    return (magnitude + 500000) / 1000000;
}

// A side of the tempo range: the song plays `change` microseconds longer
// (negative: shorter) for it.
std::string clampnote(const char* side, std::int32_t limit, std::int64_t change)
{
    return std::string("tempos ") + side + " " + std::to_string(limit) + " bpm are played at " +
           std::to_string(limit) + " (the song plays " + std::to_string(wholeseconds(change)) + " s" +
           (change < 0 ? " shorter)" : " longer)");
}

} // namespace

std::vector<std::string> advice(const Report& r)
{
    std::vector<std::string> notes;
    const Counts& c = r.counts;
    if (c.noteslost > 0) {
        // Bars count from 0, so the first bar that does not fit has the number of bars in all
        // slots together.
        std::string note = std::to_string(c.noteslost) + " of " + std::to_string(c.notesstored + c.noteslost) +
                           " notes lie in bars " + std::to_string(blockbars * r.slots.size()) + " to " +
                           std::to_string(r.barsneeded - 1) + " and are not stored";
        // continueslots must not be empty when continuenotes is above 0, since both its ends are
        // read.
        if (r.continuenotes > 0)
            note += "; --continue keeps " +
                    (r.continuenotes == c.noteslost ? std::string("them") : std::to_string(r.continuenotes) + " of them") +
                    " in " + songrange(r.continueslots.front(), r.continueslots.back());
        notes.push_back(note);
    }
    // A change of less than half a second is not worth a word.
    if (wholeseconds(r.tempotime.slow) > 0)
        notes.push_back(clampnote("below", sngformat::slowesttempo, r.tempotime.slow));
    if (wholeseconds(r.tempotime.fast) > 0)
        notes.push_back(clampnote("above", sngformat::fastesttempo, r.tempotime.fast));
    // With barsneeded 0 there is no last bar to name.
    if (c.damaged)
        notes.push_back(r.barsneeded > 0 ? "the file is damaged; the song ends in bar " + std::to_string(r.barsneeded - 1)
                                         : std::string("the file is damaged; the song is empty"));
    if (!r.ignored.empty()) {
        std::string note = "arguments after the song file are ignored:";
        for (const std::string& argument : r.ignored)
            note += " " + argument;
        notes.push_back(note + " (to convert each file use -d DIR, to make one set use -o)");
    }
    return notes;
}

// Returns an empty string if the size is within the capacity, which includes a file of exactly
// that size.
std::string disknote(std::uint64_t filebytes)
{
    const std::size_t disk = fatdisk::capacity(fatdisk::Format::dd720);
    if (filebytes <= disk)
        return "";
    return "the song file has " + fatdisk::grouped(filebytes) + " bytes; a 720 KB disk holds " + fatdisk::grouped(disk) +
           ": use a 1.44 MB disk or fewer songs";
}

void giveadvice(const Report& report, messages::Messages& messages)
{
    for (const std::string& note : advice(report))
        messages.note(note);
}

} // namespace sngconv
