// The JSON form: one object, events one per line. Field names are part of
// the program's interface (README, "sngdump --json").
#include "jsontext/jsonstring.h"
#include "sngdump/describe.h"
#include "sngdump/output.h"

#include "problems.h"

#include "smfkit/gmnames.h"

namespace sngdump {

namespace {

// JSON spells these words in lower case and without quotes, so the result goes into the output as
// it is.
const char* jbool(bool b) { return b ? "true" : "false"; }

// "key": value pairs of one object on one line, in the order added.
class Fields {
public:
    // `key` is one of this file's own names and needs no escaping.
    Fields& add(const char* key, const std::string& rawvalue)
    {
        // The separator goes in front of every pair but the first, so the text never ends in a
        // comma and inner() can be followed by more fields.
        if (!text_.empty())
            text_ += ", ";
        text_ += '"';
        text_ += key;
        text_ += "\": ";
        // The value is copied unchanged, so it must already be valid JSON: a number, true, false,
        // null or a quoted string. Plain text has to come through text(), which quotes it.
        text_ += rawvalue;
        return *this;
    }
    Fields& add(const char* key, long long value) { return add(key, std::to_string(value)); }
    Fields& flag(const char* key, bool value) { return add(key, std::string(jbool(value))); }
    Fields& text(const char* key, const std::string& value) { return add(key, jsontext::quoted(value)); }
    std::string object() const { return "{" + text_ + "}"; }
    // The pairs without braces, for an object that goes on with an array: the caller writes the
    // braces and the remaining fields itself.
    const std::string& inner() const { return text_; }

private:
    std::string text_;
};

// Builds the object in two steps: the fields common to all events, then those of its kind. An
// event of unknown kind keeps only the common ones, so its raw bytes still show what was stored.
std::string eventjson(const Event& e, int track)
{
    Fields f;
    f.add("offset", static_cast<long long>(e.offset)).add("pos", e.position).text("kind", kindname(e.kind));
    f.text("bytes", hexbytes(e.bytes.data(), 4));
    switch (e.kind) {
    case EventKind::note:
        f.add("key", e.key).text("keyname", keyname(e.key));
        // The drum name is looked up only on the drum track, as the same key is a pitch elsewhere.
        // Without a name the field is left out, not printed as null.
        if (const char* drum = track == drumtrack ? smfkit::gmdrumname(e.key) : nullptr)
            f.text("drumname", drum);
        f.add("velocity", e.velocity).add("length", e.length);
        f.flag("fromearlier", e.fromearlier()).flag("goeson", e.goeson());
        break;
    case EventKind::pitchbend:
        f.add("bend", e.bend());
        break;
    case EventKind::aftertouch:
        f.add("pressure", e.pressure());
        break;
    case EventKind::program:
        f.add("program", e.program()).add("bank", e.bank()).flag("drumkit", e.drumkit());
        // The number is always printed; the name is added only when the lookup finds one, so
        // readers must treat "name" as optional.
        if (const char* name = smfkit::gmprogramname(e.program()))
            f.text("name", name);
        break;
    case EventKind::control:
        f.add("controller", e.controller()).add("value", e.value());
        if (const char* name = controllername(e.controller()))
            f.text("name", name);
        break;
    case EventKind::polyaftertouch:
        f.add("key", e.polykey()).text("keyname", keyname(e.polykey())).add("pressure", e.pressure());
        break;
    case EventKind::tempo:
        f.add("bpm", e.bpm());
        break;
    case EventKind::unknown:
        break;
    }
    return f.object();
}

// The elements of a JSON array, one per line at `indent`.
template <class Items, class Format>
void printarray(std::ostream& out, const Items& items, const std::string& indent, Format format)
{
    // `format` writes the element itself to the same stream; this function adds only brackets,
    // commas and line breaks. An empty list comes out as "[]" on one line.
    out << "[";
    bool first = true;
    for (const auto& item : items) {
        out << (first ? "\n" : ",\n") << indent;
        format(item);
        first = false;
    }
    // The closing bracket stands two spaces to the left of the elements. `indent` needs at least
    // two characters, since substr(2) throws on a shorter string.
    if (!first)
        out << "\n" << indent.substr(2);
    out << "]";
}

void printtrack(std::ostream& out, const Track& track)
{
    Fields f;
    // Channels are counted from 1 and tracks from 0: track 0 gives channel 1, track 15 gives
    // channel 16, and a track from 16 on has no channel and gives null.
    f.add("track", track.number).add("channel", track.number < 16 ? std::to_string(track.number + 1) : "null");
    f.add("offset", static_cast<long long>(track.offset)).add("space", static_cast<long long>(track.space));
    f.add("written", static_cast<long long>(track.written)).flag("hasend", track.hasend).add("endindex", track.endindex);
    out << "{" << f.inner() << ", \"measures\": ";
    // The arrays nest through the callbacks: each measure opens its object, lets an inner
    // printarray() write its events, then closes it. The order of these writes is what keeps the
    // braces balanced.
    printarray(out, track.measures, "        ", [&](const Measure& m) {
        Fields mf;
        mf.add("index", m.index).add("offset", static_cast<long long>(m.offset)).add("metercode", m.metercode);
        mf.add("numerator", m.numerator()).add("denominator", m.denominator());
        out << "{" << mf.inner() << ", \"events\": ";
        printarray(out, m.events, "          ", [&](const Event& e) { out << eventjson(e, track.number); });
        out << "}";
    });
    out << "}";
}

} // namespace

namespace {

// Writes fields without the enclosing braces, because one caller puts them among a song's other
// fields and the other makes them the whole "song0" object. `indent` is that of the channel lines.
void printsettings(std::ostream& out, const Settings& st, const std::string& indent)
{
    Fields sf;
    sf.text("name", st.name).flag("templatename", st.templatename).add("tempo", st.tempo()).add("tempobyte", st.tempobyte);
    out << sf.inner() << ", \"channels\": ";
    int c = 0;
    printarray(out, st.channels, indent, [&](const ChannelSetting& ch) {
        // A channel setting does not carry its own number, so the counter outside the callback
        // supplies it, from 1 up in array order.
        out << Fields().add("channel", ++c).add("program", ch.program).flag("drumkit", ch.program == 128)
                   .add("volume", ch.volume).add("pan", ch.pan).object();
    });
}

void printtracks(std::ostream& out, const std::array<Track, trackcount>& tracks, const std::string& indent)
{
    printarray(out, tracks, indent, [&](const Track& t) { printtrack(out, t); });
}

} // namespace

void printjson(std::ostream& out, const Song& song, const std::string& filename)
{
    out << "{\n";
    out << "  \"file\": " << jsontext::quoted(filename) << ",\n";
    out << "  \"size\": " << song.size << ",\n";
    out << "  \"valid\": " << jbool(song.valid()) << ",\n";
    // Every song with its record's settings and its tracks.
    out << "  \"songs\": ";
    printarray(out, song.songs, "    ", [&](const SongSlot& slot) {
        Fields f;
        // The slot's number also indexes `hasdata`, so it must equal the slot's place in the
        // array, as readsong() sets it.
        f.add("song", slot.number).flag("hasdata", song.hasdata[slot.number]).flag("written", slot.written);
        out << "{" << f.inner() << ", ";
        printsettings(out, slot.settings, "        ");
        out << ", \"tracks\": ";
        printtracks(out, slot.tracks, "        ");
        out << "}";
    });
    out << ",\n";

    // Song 0 again as "song0" and "tracks", as before there were "songs".
    out << "  \"song0\": {";
    printsettings(out, song.songs[0].settings, "      ");
    out << "},\n";
    out << "  \"tracks\": ";
    printtracks(out, song.songs[0].tracks, "    ");
    out << ",\n";
    out << "  \"problems\": ";
    printarray(out, song.problems, "    ", [&](const Problem& p) {
        out << Fields().add("offset", static_cast<long long>(p.offset)).text("message", p.message).object();
    });
    out << "\n}\n";
}

} // namespace sngdump
