/*
 * Collects the notes of a MIDI file or of one song of a song file, and counts how far two such
 * lists agree. readnotes picks the source by the leading signature; a MIDI file is played through
 * NoteReader, whose note-on and note-off callbacks build the list. comparenotes and unmatched both
 * rest on unmatchedby, which pairs notes by a key its caller picks.
 */
#include "sng2mid/notes.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <tuple>

#include "smfkit/mergereader.h"
#include "sngformat/layout.h"
#include "sngdump/song.h"
#include "sngdump/tool.h"

namespace sng2mid {

namespace {

// All tracks merged in time order; a note-off ends the earliest open note
// of its channel and key, and of several begun together the last one (the
// pairing of tunepack's collector).
class NoteReader : public smfkit::MidiMergeReader {
public:
    explicit NoteReader(const char* filename) : MidiMergeReader(filename) {}

    std::vector<Note> notes;

    void error(const char*) override {}
    void warning(const char*) override {}
    void noteon(int channel, int key, int velocity) override
    {
        open_[{channel, key}].push_back(notes.size());
        notes.push_back(Note{channel, key, velocity, scaled(), 0});
    }
    void noteoff(int channel, int key, int) override
    {
        auto it = open_.find({channel, key});
        if (it == open_.end() || it->second.empty())
            return;
        std::deque<std::size_t>& q = it->second;
        std::size_t last = 0;
        // With open notes that start at 0, 0 and 96, last stops at 1: the second note ends now,
        // the first at the next note-off and the one from 96 after that.
        while (last + 1 < q.size() && notes[q[last + 1]].start == notes[q.front()].start)
            ++last;
        notes[q[last]].end = scaled();
        q.erase(q.begin() + static_cast<std::ptrdiff_t>(last));
    }
    // Notes still sounding end at the last event read.
    void closeall()
    {
        for (auto& [k, q] : open_)
            for (std::size_t i : q)
                notes[i].end = scaled();
        open_.clear();
    }

private:
    std::uint32_t scaled() const
    {
        // A division that is not positive counts as 96, so nothing is divided by zero.
        const int division = unitsperbeat_ > 0 ? unitsperbeat_ : unitsperbeat;
        // At 480 units per beat, time 720 becomes 720 * 96 / 480 = 144. The product is 64 bits
        // wide, since 32 bits would overflow from time 44739243 on.
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(time_)) * unitsperbeat /
                                          static_cast<std::uint64_t>(division));
    }
    // Indexes into notes, not pointers, since notes reallocates as it grows; the earliest open
    // note of a channel and key is at the front.
    std::map<std::pair<int, int>, std::deque<std::size_t>> open_;
};

auto identity(const Note& n) { return std::make_tuple(n.channel, n.key, n.start, n.end, n.velocity); }

// The notes of `a` that no note of `b` matches by `key`, each note of `b`
// matching one note of `a` at most.
template <class Key>
std::vector<Note> unmatchedby(const std::vector<Note>& a, const std::vector<Note>& b, Key key)
{
    // Counts, not a mere set, so that duplicates pair one to one: two equal notes in a against one
    // in b leave the second in out.
    std::map<decltype(key(Note{})), std::size_t> inb;
    for (const Note& n : b)
        ++inb[key(n)];
    std::vector<Note> out;
    for (const Note& n : a) {
        auto it = inb.find(key(n));
        if (it != inb.end() && it->second > 0)
            --it->second;
        else
            out.push_back(n);
    }
    return out;
}

template <class Key>
std::size_t matches(const std::vector<Note>& a, const std::vector<Note>& b, Key key)
{
    return a.size() - unmatchedby(a, b, key).size();
}

} // namespace

bool readnotes(const char* file, int song, std::vector<Note>& notes, std::string& reason)
{
    std::vector<std::uint8_t> bytes;
    if (!sngdump::loadfile(file, sngformat::maxfilesize + 1, bytes, reason))
        return false;
    if (sngdump::startswithsignature(bytes)) {
        notes = songnotes(sngdump::readsong(bytes).songs[static_cast<std::size_t>(song)]);
        return true;
    }
    NoteReader reader(file);
    if (!reader.isopen()) {
        reason = std::strerror(errno ? errno : ENOENT);
        return false;
    }
    reader.read();
    // Has to come after read, when the time reached is final, and before notes is moved away.
    reader.closeall();
    notes = std::move(reader.notes);
    return true;
}

NoteComparison comparenotes(const std::vector<Note>& a, const std::vector<Note>& b)
{
    NoteComparison c;
    c.a = a.size();
    c.b = b.size();
    // The counts of matches stay 0; two empty lists still pass samestartsandends.
    if (a.empty() || b.empty())
        return c;
    // Each count pairs the notes afresh. Notes 0 to 96 and 48 to 144 of one key against 0 to 144
    // and 48 to 96, all of one velocity, give 0 identical but 2 ons and 2 offs.
    c.identical = matches(a, b, identity);
    c.sametimes = matches(a, b, [](const Note& n) { return std::make_tuple(n.channel, n.key, n.start, n.end); });
    c.samestart = matches(a, b, [](const Note& n) { return std::make_tuple(n.channel, n.key, n.start); });
    c.ons = matches(a, b, [](const Note& n) { return std::make_tuple(n.channel, n.key, n.start, n.velocity); });
    c.offs = matches(a, b, [](const Note& n) { return std::make_tuple(n.channel, n.key, n.end); });
    return c;
}

std::vector<Note> unmatched(const std::vector<Note>& a, const std::vector<Note>& b)
{
    return unmatchedby(a, b, identity);
}

std::string describe(const Note& n)
{
    return "channel " + std::to_string(n.channel + 1) + " key " + std::to_string(n.key) + " velocity " +
           std::to_string(n.velocity) + " from " + std::to_string(n.start) + " to " + std::to_string(n.end);
}

std::string describe(const NoteComparison& c)
{
    return "A " + std::to_string(c.a) + " notes, B " + std::to_string(c.b) + " notes: " + std::to_string(c.identical) +
           " identical, " + std::to_string(c.sametimes) + " at the same times, " + std::to_string(c.samestart) +
           " at the same start; " + std::to_string(c.ons) + " note-ons and " + std::to_string(c.offs) +
           " note-offs alike";
}

} // namespace sng2mid
