/*
 * Counts notes by block of bars while a song is converted, then turns the finished song image into
 * a Report and shows that as text or JSON. songreport() splits the counts by the slots the song
 * was given, and works out what continuing into further slots would keep. Both forms take their
 * counts from the same two tables, so their order and values agree.
 */
#include "sngconv/report.h"

#include <algorithm>
#include <iterator>

#include "jsontext/jsonstring.h"
#include "sngformat/layout.h"
#include "sngformat/record.h"
#include "sngconv/songimage.h"

namespace sngconv {

namespace {

// The bars of one song of the song file.
constexpr auto blockbars = static_cast<std::int64_t>(TrackBuffer::storedmeasures);

// The counts in the order both forms show them: the text's label, the
// JSON's field name, the member.
struct Line {
    const char* label;
    const char* field;
    // A pointer to member, so one table serves whichever Counts object is shown.
    std::uint64_t Counts::*count;
};

const Line notelines[] = {
    {"note-ons in the MIDI file", "noteons", &Counts::noteons},
    {"note-offs in the MIDI file", "noteoffs", &Counts::noteoffs},
    {"notes stored", "stored", &Counts::notesstored},
    {"notes lost past the last bar", "lost", &Counts::noteslost},
    {"notes never stopped", "neverstopped", &Counts::notesneverstopped},
    {"stray note-offs dropped", "strayoffs", &Counts::strayoffs},
};

// The loops take their bounds from the tables themselves, so an added row shows up in the text and
// the JSON alike. The field strings go into the JSON unescaped and must need no quoting.
const Line droppedlines[] = {
    {"system exclusive messages", "sysex", &Counts::sysex},
    {"text and lyric events", "texts", &Counts::texts},
    {"key signatures", "keysignatures", &Counts::keysignatures},
    {"other meta events", "othermeta", &Counts::othermeta},
    {"tempos clamped to 40..240 bpm", "temposclamped", &Counts::temposclamped},
    {"data values above 127 taken as 127", "datavalues", &Counts::datavalues},
    {"measures rounded to sixteenth notes", "roundedmeasures", &Counts::roundedmeasures},
};

const char* yesno(bool b)
{
    return b ? "yes" : "no";
}

const char* jbool(bool b)
{
    return b ? "true" : "false";
}

std::string slotlist(const std::vector<int>& slots, const char* separator)
{
    std::string s;
    for (int slot : slots)
        s += (s.empty() ? "" : separator) + std::to_string(slot);
    return s;
}

// Microseconds as seconds with one decimal: "-6.2", "0.0".
std::string seconds(std::int64_t microseconds)
{
    const std::int64_t magnitude = microseconds < 0 ? -microseconds : microseconds;
    // Rounds half up on the magnitude: -6150000 gives 62 tenths and "-6.2". -40000 gives 0 tenths,
    // and the sign is then left out so that "-0.0" cannot appear.
    const std::int64_t tenths = (magnitude + 50000) / 100000;
    return std::string(microseconds < 0 && tenths > 0 ? "-" : "") + std::to_string(tenths / 10) + "." +
           std::to_string(tenths % 10);
}

std::string joined(const std::vector<std::string>& words)
{
    std::string s;
    for (const std::string& w : words)
        s += (s.empty() ? "" : " ") + w;
    return s;
}

std::string countsjson(const Counts& counts, const Line* lines, std::size_t n)
{
    std::string s = "{";
    for (std::size_t i = 0; i < n; ++i)
        s += std::string(i ? ", " : "") + "\"" + lines[i].field + "\": " + std::to_string(counts.*lines[i].count);
    return s + "}";
}

} // namespace

std::string songrange(int first, int last)
{
    return first == last ? "song " + std::to_string(first)
                         : "songs " + std::to_string(first) + " to " + std::to_string(last);
}

// Counts one note in the block its bar lies in; a negative bar counts as bar 0. Blocks from
// songcount on share one last entry, which keeps the vector at songcount + 1 entries at most
// however far out a bar lies, while lastnotebar keeps the true bar.
void Counts::note(std::int64_t bar)
{
    const std::int64_t at = bar < 0 ? 0 : bar;
    const auto block = static_cast<std::size_t>(std::min<std::int64_t>(at / blockbars, sngformat::songcount));
    lastnotebar = std::max(lastnotebar, at);
    // Blocks skipped on the way are filled with 0.
    if (notesbyblock.size() <= block)
        notesbyblock.resize(block + 1);
    ++notesbyblock[block];
}

// Reads the song once its conversion is done. slots are the song numbers it was stored in, one for
// each block of blockbars bars, and may be empty; songsleft counts the first slot too and must not
// be negative, as it is cast to an unsigned size below.
Report songreport(const SongImage& song, const std::string& input, const std::vector<int>& slots, int songsleft)
{
    Report r;
    r.input = input;
    r.slots = slots;
    // An unnamed song is reported under the name in the record template.
    const char* name = song.name_[0]
                           ? song.name_.data()
                           : reinterpret_cast<const char*>(sngformat::recordtemplate().data() + sngformat::recordname);
    // A name of full length has no zero after it, so the search is bounded by namelength.
    r.name.assign(name, std::find(name, name + sngformat::namelength, '\0'));
    r.tempo = song.tempo_;
    r.tempofrom = song.counts_.starttempo;
    std::int64_t held = 0; // bars up to the tracks' last event
    for (const TrackBuffer& track : song.tracks_)
        held = std::max<std::int64_t>(held, track.measurecount());
    // A note no track could take still needs its bar.
    r.barsneeded = std::max(held, song.counts_.lastnotebar + 1);
    // With 256 bars to a song, two slots give room for 512: a song holding 600 bars has 512 stored
    // and still needs 600.
    const std::int64_t room = blockbars * static_cast<std::int64_t>(slots.size());
    r.barsstored = std::min(held, room);
    r.grouped = song.bars_ && song.bars_->grouped();
    r.continued = slots.size() > 1;
    // Copied before the loop below, which adds the stored and lost notes to the report's copy and
    // leaves the song's own counts alone.
    r.counts = song.counts_;
    // An entry's index is its block, so with two slots entries 0 and 1 are stored and the later
    // ones lost.
    const std::vector<std::uint64_t>& blocks = song.counts_.notesbyblock;
    for (std::size_t b = 0; b < blocks.size(); ++b)
        (b < slots.size() ? r.counts.notesstored : r.counts.noteslost) += blocks[b];
    // The playing time up to the last event of the last block stored.
    const auto& times = song.counts_.tempotimebyblock;
    // The amounts run on from the start of the song, so the last stored block that has any gives
    // the total and nothing is summed. Blocks no event reached have none and are passed over.
    for (std::size_t b = std::min(times.size(), slots.size()); b-- > 0;)
        if (times[b]) {
            r.tempotime = *times[b];
            break;
        }
    // Only a song kept to one slot though it needs more bars has something to gain from
    // continuing.
    if (!r.continued && r.barsneeded > blockbars && !slots.empty()) {
        // Rounded up: with 256 bars to a song, 600 bars make 3 pieces. If songsleft is 2, only
        // block 1 is added, in the slot after the first.
        const std::int64_t pieces = (r.barsneeded + blockbars - 1) / blockbars;
        const auto used = static_cast<std::size_t>(std::min<std::int64_t>(pieces, songsleft));
        for (std::size_t b = 1; b < used; ++b) {
            r.continueslots.push_back(slots[0] + static_cast<int>(b));
            // The bars needed may come from events other than notes, so there can be more pieces
            // than note entries.
            if (b < blocks.size())
                r.continuenotes += blocks[b];
        }
    }
    return r;
}

// One "label: value" line for each item, with the counts of what was dropped indented under their
// own heading.
std::string reporttext(const Report& r)
{
    std::string s;
    auto line = [&s](const std::string& label, const std::string& value) {
        s += label + ": " + value + "\n";
    };
    line("input", jsontext::printable(r.input));
    line(r.slots.size() == 1 ? "song" : "songs", slotlist(r.slots, " "));
    line("name", jsontext::quoted(r.name));
    // tempofrom is set only when the start tempo was clamped, so the remark in brackets appears
    // only then.
    line("tempo", std::to_string(r.tempo) + " bpm" +
                      (r.tempofrom ? " (the MIDI file's " + std::to_string(*r.tempofrom) + " bpm clamped)" : ""));
    line("bars stored", std::to_string(r.barsstored));
    line("bars the song needs", std::to_string(r.barsneeded));
    line("short measures grouped", yesno(r.grouped));
    line("continued", yesno(r.continued));
    line("notes --continue would keep",
         std::to_string(r.continuenotes) +
             (r.continueslots.empty() ? "" : " (" + songrange(r.continueslots.front(), r.continueslots.back()) + ")"));
    line("playing time changed by tempos below 40 bpm", seconds(r.tempotime.slow) + " s");
    line("playing time changed by tempos above 240 bpm", seconds(r.tempotime.fast) + " s");
    line("damaged", yesno(r.counts.damaged));
    line("arguments ignored", r.ignored.empty() ? "none" : jsontext::printable(joined(r.ignored)));
    for (const Line& l : notelines)
        line(l.label, std::to_string(r.counts.*l.count));
    s += "not stored:\n";
    for (const Line& l : droppedlines)
        line(std::string("  ") + l.label, std::to_string(r.counts.*l.count));
    return s;
}

// One object on one line. Strings from outside go through jsontext::quoted(), and seconds() yields
// text that is a valid JSON number as it stands.
std::string reportjson(const Report& r)
{
    std::string s = "{\"input\": " + jsontext::quoted(r.input);
    s += ", \"slots\": [" + slotlist(r.slots, ", ") + "]";
    s += ", \"name\": " + jsontext::quoted(r.name);
    s += ", \"tempo\": " + std::to_string(r.tempo);
    // Both branches must be std::string for the conditional, and null says that the tempo was not
    // clamped.
    s += ", \"tempofrom\": " + (r.tempofrom ? std::to_string(*r.tempofrom) : std::string("null"));
    s += ", \"barsstored\": " + std::to_string(r.barsstored);
    s += ", \"barsneeded\": " + std::to_string(r.barsneeded);
    // The std::string is needed: adding the literal to jbool()'s result would add two pointers.
    s += std::string(", \"grouped\": ") + jbool(r.grouped);
    s += std::string(", \"continued\": ") + jbool(r.continued);
    s += ", \"continuewould\": {\"notes\": " + std::to_string(r.continuenotes) + ", \"slots\": [" +
         slotlist(r.continueslots, ", ") + "]}";
    s += ", \"tempotime\": {\"below40\": " + seconds(r.tempotime.slow) +
         ", \"above240\": " + seconds(r.tempotime.fast) + "}";
    s += std::string(", \"damaged\": ") + jbool(r.counts.damaged);
    s += ", \"ignored\": [";
    for (std::size_t i = 0; i < r.ignored.size(); ++i)
        s += (i ? ", " : "") + jsontext::quoted(r.ignored[i]);
    s += "]";
    s += ", \"notes\": " + countsjson(r.counts, notelines, std::size(notelines));
    s += ", \"notstored\": " + countsjson(r.counts, droppedlines, std::size(droppedlines));
    return s + "}";
}

// Puts each report on its own line, indented by a space; no reports give "[]".
std::string reportjson(const std::vector<Report>& reports)
{
    std::string s = "[";
    for (std::size_t i = 0; i < reports.size(); ++i)
        s += (i ? ",\n " : "\n ") + reportjson(reports[i]);
    return s + (reports.empty() ? "]" : "\n]");
}

} // namespace sngconv
