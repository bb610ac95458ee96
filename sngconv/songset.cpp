#include "sngconv/songset.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "sngconv/memorywatch.h"
#include "sngconv/continuation.h"
#include "sngconv/convert.h"
#include "sngconv/loadsong.h"
#include "sngconv/emitters.h"
#include "sngconv/songfile.h"

namespace sngconv {

namespace {

// "songs 1 to 2", "song 1".
std::string songrange(int first, int last)
{
    return first == last ? "song " + std::to_string(first)
                         : "songs " + std::to_string(first) + " to " + std::to_string(last);
}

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

// Where the songs go and what they add up to.
class SetWriter {
public:
    SetWriter(const char* sngfile, Messages& messages) : writer_(messages) { writing_ = writer_.open(sngfile); }

    bool opened() const { return writing_; }
    // Nothing more is written (an input was refused); the songs are still
    // counted.
    void stop() { writing_ = false; }
    void add(int slot, SongImage& song)
    {
        total_ += song.tracklength();
        if (total_ > maxtrackdata)
            writing_ = false;
        if (writing_)
            writing_ = writer_.add(slot, song);
    }
    std::uint64_t total() const { return total_; }
    bool commit() { return writing_ && writer_.commit(); }

private:
    SongFileWriter writer_;
    bool writing_ = false;
    std::uint64_t total_ = 0;
};

int convertsongs(const std::vector<std::string>& midfiles, const char* sngfile, bool continuelong, Messages& messages,
                const Settings& settings, std::vector<Report>* reports)
{
    std::vector<Report> songs; // the reports, given once the file is written
    const int inputs = static_cast<int>(midfiles.size());
    if (inputs > songcount) {
        messages.error("a song file holds at most " + std::to_string(songcount) + " songs; " +
                       std::to_string(inputs) + " MIDI files given");
        return 1;
    }
    if (!cantarget(sngfile, midfiles, messages))
        return 1;
    SetWriter set(sngfile, messages);
    if (!set.opened())
        return 1;

    bool refused = false;
    int slot = 0;
    for (int i = 0; i < inputs; ++i) {
        const std::string& mid = midfiles[i];
        messages.beginpart("song " + std::to_string(slot) + ": " + mid);
        SongImage song;
        // A long song continues in the songs that the inputs after it leave;
        // bars past those are only counted.
        const int room = songcount - slot - (inputs - 1 - i);
        song.keepbars(continuelong ? room * songmeasures : songmeasures);
        if (i == 0)
            setsongname(song, settings.name.c_str());
        if (!loadsong(song, mid.c_str(), messages)) {
            refused = true;
            set.stop();
            ++slot;
            continue;
        }
        Continuation pieces(song);
        const int used = continuelong ? std::min(pieces.pieces(), room) : 1;
        if (continuelong && pieces.pieces() > 1)
            messages.warning(continuedtext(slot, used, pieces.pieces()));
        else if (song.hasunstoredmeasures())
            messages.warning(toolongtext());

        if (!continuelong || pieces.pieces() == 1) {
            set.add(slot, song);
        } else {
            for (int k = 0; k < used; ++k) {
                if (k > 0)
                    messages.beginpart("song " + std::to_string(slot + k) + ": " + mid + " (continued)");
                SongImage piece;
                if (!pieces.next(piece))
                    messages.error("cannot read back the song's measures from the swap file");
                set.add(slot + k, piece);
            }
        }
        if (reports) {
            std::vector<int> slots;
            for (int k = 0; k < used; ++k)
                slots.push_back(slot + k);
            songs.push_back(songreport(song, mid, slots));
        }
        slot += used;
    }

    messages.beginpart("");
    if (set.total() > maxtrackdata)
        messages.error(toolargetext(set.total()));
    if (refused || set.total() > maxtrackdata)
        return 1;
    if (set.commit() && reports)
        reports->insert(reports->end(), songs.begin(), songs.end());
    return messages.haderror() ? 1 : 0;
}

} // namespace

int convertset(const std::vector<std::string>& midfiles, const char* sngfile, bool continuelong, Messages& messages,
               const Settings& settings, std::vector<Report>* reports)
{
    return watchmemory(messages,
                       [&] { return convertsongs(midfiles, sngfile, continuelong, messages, settings, reports); });
}

} // namespace sngconv
