// The human-readable listing. Every event line holds its track, measure and
// position, so that grep finds what it looks for with its place.
#include <algorithm>
#include <cstring>

#include "jsontext/jsonstring.h"
#include "smfkit/gmnames.h"
#include "sngdump/describe.h"
#include "sngdump/output.h"

#include "sngdump/timeline.h"

#include "problems.h"
#include "reader.h"

#include <algorithm>

namespace sngdump {

namespace {

std::string padleft(const std::string& s, std::size_t width)
{
    return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

std::string plural(std::size_t n, const char* word)
{
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

void printsongs(std::ostream& out, const Song& song)
{
    std::string with, without;
    for (int s = 0; s < songcount; ++s)
        (song.hasdata[s] ? with : without) += " " + std::to_string(s);
    out << "songs with tracks:" << (with.empty() ? " none" : with) << "\n";
    out << "empty songs:" << (without.empty() ? " none" : without) << "\n";
}

std::string padright(const std::string& s, std::size_t width)
{
    return s.size() < width ? s + std::string(width - s.size(), ' ') : s;
}

// The width of the longest General MIDI program name.
std::size_t programnamewidth()
{
    static const std::size_t width = [] {
        std::size_t w = 0;
        for (int p = 0; p < 128; ++p)
            if (const char* name = smfkit::gmprogramname(p))
                w = std::max(w, std::strlen(name));
        return w;
    }();
    return width;
}

void printsettings(std::ostream& out, int number, const Settings& settings)
{
    out << "song " << number << ": name " << jsontext::quoted(settings.name)
        << (settings.templatename ? " (the template's)" : "") << ", tempo " << settings.tempo() << " bpm\n";
    // Each program with its General MIDI name.
    const std::size_t namewidth = programnamewidth();
    out << "  channel  " << padright("program", 7 + 1 + namewidth) << "  volume  pan\n";
    for (int c = 0; c < 16; ++c) {
        const ChannelSetting& ch = settings.channels[c];
        const char* name = ch.program == 128 ? "drum kit" : smfkit::gmprogramname(ch.program);
        std::string program = padleft(std::to_string(ch.program), 7) + " " + padright(name ? name : "", namewidth);
        out << "  " << padleft(std::to_string(c + 1), 7) << "  " << program << "  " << padleft(std::to_string(ch.volume), 6)
            << "  " << padleft(std::to_string(ch.pan), 3) << (ch.pan == 15 ? " centre" : "") << "\n";
    }
}

void printtrack(std::ostream& out, const Track& track)
{
    const std::string t = std::to_string(track.number);
    out << trackname(track) << (track.number < 16 ? " (channel " + std::to_string(track.number + 1) + ")" : " (song-wide)")
        << ": " << plural(track.measures.size(), "measure") << ", " << plural(track.written, "byte") << " at "
        << hex(track.offset, 6);
    if (track.hasend && track.endindex + 1u != track.measures.size())
        out << ", end record's last measure " << track.endindex;
    out << "\n";
    for (std::size_t i = 0; i < track.measures.size(); ++i) {
        const Measure& m = track.measures[i];
        const std::string place = "    s" + std::to_string(track.song) + " t" + t + " m" + std::to_string(i);
        out << "  measure " << i << "  " << metertext(m);
        if (m.index != i)
            out << "  (header says " << int(m.index) << ")";
        out << "\n";
        for (const Event& e : m.events) {
            std::string pos = e.fromearlier() ? "-" : std::to_string(e.position);
            out << place << "  " << padleft(pos, 3) << "  " << describe(e, track.number) << "\n";
        }
    }
}

void printend(std::ostream& out, const Song& song)
{
    out << problemlines(song);
    if (song.valid())
        out << "valid\n";
    else
        out << "invalid: " << plural(song.problems.size(), "problem") << "\n";
}

} // namespace

void printnotes(std::ostream& out, const Song& song, int number)
{
    const Timeline t = songtimeline(song.songs[static_cast<std::size_t>(std::clamp(number, 0, songcount - 1))]);
    out << "song " << number << ": " << plural(t.notes.size(), "note") << " in " << plural(t.bars.size(), "measure")
        << ", " << t.end() << " steps at " << unitsperbeat << " per beat\n";
    for (const Note& n : t.notes)
        out << "  s" << number << " t" << n.track << " " << keyname(n.key) << " (" << int(n.key) << ") velocity "
            << int(n.velocity) << " from " << n.start << " to " << n.end << " (measures " << n.firstmeasure << " to "
            << n.lastmeasure << ")\n";
    printend(out, song);
}

void printtext(std::ostream& out, const Song& song, const std::string& filename, int only)
{
    out << "song file " << jsontext::printable(filename) << ": " << plural(song.size, "byte") << "\n";
    if (song.hastables)
        printsongs(out, song);
    for (const SongSlot& slot : song.songs) {
        if (only >= 0 ? slot.number != only : !song.shown(slot.number))
            continue;
        printsettings(out, slot.number, slot.settings);
        for (const Track& track : slot.tracks) {
            if (!track.empty())
                printtrack(out, track);
        }
    }
    printend(out, song);
}

} // namespace sngdump
