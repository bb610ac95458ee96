#include "sngconv/songset.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "sngconv/advice.h"
#include "sngconv/memorywatch.h"
#include "sngconv/continuation.h"
#include "sngconv/convert.h"
#include "sngconv/loadsong.h"
#include "sngconv/emitters.h"
#include "sngconv/songfile.h"
#include "targetcheck.h"

namespace sngconv {

namespace {

// The warning of a long song that continues in `used` - 1 further songs
// from `slot` on, out of the `pieces` it would fill.
std::string continuedtext(int slot, int used, int pieces)
{
    if (used == 1)
        return toolongtext("no song is left to continue it in, later measures are not stored");
    std::string rest = "it continues in " + songrange(slot + 1, slot + used - 1);
    if (used < pieces)
        rest += "; measures from " + std::to_string(used * songmeasures) + " on are not stored";
    return toolongtext(rest);
}

// One input's song into the file from `slot` on, with the warning when the
// song is longer than the file holds; a long song continues in the songs
// that `room` leaves (with `continuelong`). Returns the songs it used.
int addsong(SongFileWriter& file, SongImage& song, int slot, int room, bool continuelong, const std::string& mid,
            messages::Messages& messages)
{
    std::optional<Continuation> pieces;
    if (continuelong)
        pieces.emplace(song);
    if (!pieces || pieces->pieces() == 1) {
        if (song.hasunstoredmeasures())
            messages.warning(toolongtext());
        file.add(slot, song);
        return 1;
    }
    const int used = std::min(pieces->pieces(), room);
    messages.warning(continuedtext(slot, used, pieces->pieces()));
    for (int k = 0; k < used; ++k) {
        if (k > 0)
            messages.beginpart("song " + std::to_string(slot + k) + ": " + mid + " (continued)");
        SongImage piece;
        if (!pieces->next(piece))
            messages.error("cannot read back the song's measures from the swap file");
        file.add(slot + k, piece);
    }
    return used;
}

int convertsongs(const std::vector<std::string>& midfiles, const SetOptions& how, messages::Messages& messages,
                 const Settings& settings, std::vector<Report>* reports, bool* written)
{
    std::vector<Report> songs; // the reports, given once the file is written
    const int inputs = static_cast<int>(midfiles.size());
    if (inputs > sngformat::songcount) {
        messages.error("a song file holds at most " + std::to_string(sngformat::songcount) + " songs; " +
                       std::to_string(inputs) + " MIDI files given");
        return 1;
    }
    if (how.sngfile && !cantarget(how.sngfile, midfiles, messages))
        return 1;
    SongFileWriter file(messages, how.sngfile, how.bytes, how.sync);

    bool refused = false;
    int slot = 0;
    for (int i = 0; i < inputs; ++i) {
        const std::string& mid = midfiles[i];
        if (i == 0 && !how.firstline.empty())
            messages.beginpart(how.firstline);
        else if (how.namesongs)
            messages.beginpart("song " + std::to_string(slot) + ": " + mid);
        SongImage song;
        // A long song continues in the songs that the inputs after it leave;
        // bars past those are only counted.
        const int room = sngformat::songcount - slot - (inputs - 1 - i);
        song.keepbars(how.continuelong ? room * songmeasures : songmeasures);
        if (i == 0)
            setsongname(song, settings.name.c_str());
        if (!loadsong(song, mid.c_str(), messages)) {
            refused = true;
            file.stop();
            ++slot;
            Report nothing;
            if (i == 0)
                nothing.ignored = settings.ignored;
            giveadvice(nothing, messages);
            continue;
        }
        const int used = addsong(file, song, slot, room, how.continuelong, mid, messages);
        std::vector<int> slots;
        for (int k = 0; k < used; ++k)
            slots.push_back(slot + k);
        Report report = songreport(song, mid, slots, room);
        if (i == 0)
            report.ignored = settings.ignored;
        // The input's notes come after its other lines.
        giveadvice(report, messages);
        if (reports)
            songs.push_back(std::move(report));
        slot += used;
    }

    // The note on the file's size: under the heading of a file's one input,
    // after a set's inputs.
    const std::string sizenote = refused ? "" : disknote(sngformat::trackdataoffset + file.total());
    if (inputs == 1 && !sizenote.empty())
        messages.note(sizenote);
    messages.beginpart("");
    if (refused) {
        if (file.total() > sngformat::maxtrackdata)
            messages.error(toolargetext(file.total()));
        return 1;
    }
    if (inputs > 1 && !sizenote.empty())
        messages.note(sizenote);
    const bool made = file.commit();
    if (written)
        *written = made;
    if (made && reports)
        reports->insert(reports->end(), songs.begin(), songs.end());
    return messages.haderror() ? 1 : 0;
}

} // namespace

int makesongfile(const std::vector<std::string>& midfiles, const SetOptions& how, messages::Messages& messages,
                 const Settings& settings, std::vector<Report>* reports, bool* written)
{
    if (written)
        *written = false;
    // The status is this file's, by the errors reported while it was made:
    // a batch makes many with one Messages. Every refusal reports an error.
    const std::size_t errorsbefore = messages.errorcount();
    failsoutofmemory(messages, [&] { return convertsongs(midfiles, how, messages, settings, reports, written); });
    return messages.errorcount() > errorsbefore ? 1 : 0;
}

int convertset(const std::vector<std::string>& midfiles, const char* sngfile, bool continuelong,
               messages::Messages& messages, const Settings& settings, std::vector<Report>* reports)
{
    SetOptions how;
    how.sngfile = sngfile;
    how.continuelong = continuelong;
    return makesongfile(midfiles, how, messages, settings, reports);
}

int convert(const char* midfile, const char* sngfile, messages::Messages& messages, const Settings& settings,
            std::vector<Report>* reports)
{
    SetOptions how;
    how.sngfile = sngfile;
    how.namesongs = false;
    return makesongfile({midfile}, how, messages, settings, reports);
}

bool writesongfile(SongImage& song, const char* sngfile, messages::Messages& messages)
{
    SongFileWriter file(messages, sngfile);
    addsong(file, song, 0, 1, false, "", messages);
    return file.commit();
}

} // namespace sngconv
