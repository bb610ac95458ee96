// The piano roll: a song as an SVG picture.
#include "sngdump/describe.h"
#include "sngdump/notes.h"
#include "sngdump/output.h"

#include "smfkit/gmnames.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace sngdump {

namespace {

// The picture's measures, in pixels.
constexpr double pixelsperunit = 0.25; // 24 pixels per beat
// x() adds this to every time, so time 0 lies at pixel 130 and labels are set to the left of it.
constexpr int left = 130;              // labels and drum names
constexpr int right = 20;
constexpr int titleheight = 28;
constexpr int tempoheight = 18;
constexpr int barrowheight = 16;
constexpr int rowheight = 5;           // one key
constexpr int drumrowheight = 8;       // one drum sound
constexpr int gap = 12;
constexpr int legendrow = 16;
constexpr int minimumwidth = 640;

// One colour per track (16 channel tracks).
const char* const colours[16] = {
    "#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b", "#e377c2", "#7f7f7f",
    "#bcbd22", "#17becf", "#393b79", "#ad494a", "#637939", "#8c6d31", "#7b4173", "#3182bd",
};

// A number of pixels: whole, or with the two decimals a quarter pixel needs.
std::string px(double v)
{
    char buf[32];
    // Two decimals are printed, then zeros are cut from the end: 24.50 becomes "24.5" and 100.00
    // becomes "100". The cut stops at the point, so zeros of the whole part stay.
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

// Text for XML character data and attribute values: valid UTF-8 is kept,
// a byte of no UTF-8 character is taken as Latin-1 (as the song name may
// be), and control characters, which XML cannot hold, become U+FFFD.
std::string xml(const std::string& text)
{
    std::string out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        // The lead byte's high bits give the character's length: 0xC3 starts with 110 and means 2
        // bytes. A length of 0 marks a byte that cannot start a character.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // The length is checked against the end of the text first, so the loop below reads no byte
        // past it. Lead bytes 0xC0 and 0xC1 could only begin overlong forms, and those above 0xF4
        // lie beyond U+10FFFF.
        bool valid = length > 0 && i + length <= n && !(length > 1 && c < 0xC2) && !(c > 0xF4);
        for (std::size_t k = 1; valid && k < length; ++k)
            valid = (s[i + k] & 0xC0) == 0x80;
        if (!valid) {
            // Latin-1 codes equal the first 256 Unicode code points, so the byte's own value
            // serves as the character reference: 0xE9 becomes "&#xE9;". Only this one byte is
            // consumed, and the next is judged afresh.
            out += "&#x" + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 0xF] + ";";
            ++i;
            continue;
        }
        if (length == 1) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += (c < 0x20 || c == 0x7F) ? "&#xFFFD;" : std::string(1, char(c));
            }
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    return out;
}

// Gives the program from the song's settings, so program events inside the track do not show here.
// A program without a name is given by its number alone.
std::string programname(const Settings& settings, int track)
{
    const int program = settings.channels[track].program;
    if (program == 128)
        return "drum kit";
    const char* name = smfkit::gmprogramname(program);
    return "program " + std::to_string(program) + (name ? std::string(" ") + name : "");
}

// Lays out and draws one song. The constructor computes every position and list, and print() with
// its helpers only reads them, so anything that changes the layout belongs in the constructor. The
// song is held by reference and must outlive the object.
class Picture {
public:
    Picture(const Song& file, int number, const std::string& filename)
        : file_(file), song_(file.songs[number]), number_(number), filename_(filename)
    {
        timeline_ = songtimeline(song_);
        for (const Bar& b : timeline_.bars)
            starts_.push_back(b.start);
        // The song's end follows the last bar's start, so starts_ has one entry more than there
        // are bars and back() is valid even when there are none.
        starts_.push_back(timeline_.end());
        notes_ = notesbyend(timeline_);
        for (const TimedEvent& t : timeline_.events)
            if (t.track == songwidetrack && t.event.kind == EventKind::tempo)
                tempochanges_.push_back(t);
        // Stored order is the order of file offsets; the stable sort keeps events with equal
        // offsets as the timeline had them.
        std::stable_sort(tempochanges_.begin(), tempochanges_.end(),
                         [](const TimedEvent& a, const TimedEvent& b) { return a.event.offset < b.event.offset; });
        for (const Note& n : notes_) {
            // Drum notes do not widen the pitched range. Each distinct drum key gets one lane, and
            // the set keeps the lanes in key order.
            if (n.track == drumtrack) {
                drumkeys_.insert(n.key);
            } else {
                lowest_ = std::min(lowest_, int(n.key));
                highest_ = std::max(highest_, int(n.key));
            }
        }
        // Whole octaves, C to B; C3 to B5 when the song has no pitched notes.
        if (lowest_ > highest_) {
            lowest_ = 48;
            highest_ = 83;
        }
        // Integer division rounds down to the octave: keys 50 to 67 become 48 to 71. printlanes()
        // relies on lowest_ being a C.
        lowest_ = lowest_ / 12 * 12;
        highest_ = highest_ / 12 * 12 + 11;

        // The parts are stacked from top to bottom, each position built on the one before, so the
        // order of these lines matters. With the default range the roll starts at 62 and is 36
        // rows or 180 pixels high, which puts the drum lanes at 254.
        rolltop_ = titleheight + tempoheight + barrowheight;
        rollheight_ = (highest_ - lowest_ + 1) * rowheight;
        drumtop_ = rolltop_ + rollheight_ + gap;
        drumheight_ = int(drumkeys_.size()) * drumrowheight;
        legendtop_ = drumtop_ + drumheight_ + (drumkeys_.empty() ? 0 : gap);
        // counts_ has 16 entries, so a note's track must be below 16. The counts must be complete
        // before the legend is built from them.
        for (const Note& n : notes_)
            ++counts_[n.track];
        for (int t = 0; t < 16; ++t)
            if (counts_[t] > 0)
                legend_.push_back(t);
        // One legend row is reserved even when no track has notes.
        height_ = legendtop_ + legendrow * int(std::max<std::size_t>(legend_.size(), 1)) + gap;
        // x() already includes the left margin, so the sum is the song's end plus the right
        // margin. A song of 384 units ends at 130 + 96 = 226 and would need 246 pixels, so the
        // minimum of 640 applies.
        width_ = std::max(double(minimumwidth), left + x(starts_.back()) - left + right);
    }

    void print(std::ostream& out) const
    {
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        out << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << px(width_) << "\" height=\""
            << height_ << "\" viewBox=\"0 0 " << px(width_) << " " << height_
            << "\" font-family=\"sans-serif\" font-size=\"10\">\n";
        out << "<title>" << xml(heading()) << "</title>\n";
        out << "<rect x=\"0\" y=\"0\" width=\"" << px(width_) << "\" height=\"" << height_ << "\" fill=\"#ffffff\"/>\n";
        out << "<text x=\"8\" y=\"18\" font-size=\"14\" font-weight=\"bold\">" << xml(heading()) << "</text>\n";
        if (!file_.valid())
            out << "<text x=\"" << px(width_ - right) << "\" y=\"18\" text-anchor=\"end\" fill=\"#c00000\">damaged file: "
                << file_.problems.size() << (file_.problems.size() == 1 ? " problem" : " problems")
                << "; what could be read is drawn</text>\n";
        // SVG paints in document order, so these calls set what covers what: notes lie over the
        // lanes and bar lines, and the cut mark over the notes.
        printlanes(out);
        printbars(out);
        printtempo(out);
        printnotes(out);
        printcut(out);
        printlegend(out);
        if (notes_.empty())
            out << "<text x=\"" << px(left + 8) << "\" y=\"" << rolltop_ + rollheight_ / 2
                << "\" font-size=\"14\" fill=\"#606060\">empty song: no notes</text>\n";
        out << "</svg>\n";
    }

private:
    // Returns raw text; the song name and the file name may hold any characters, so print() passes
    // the result through xml() at both uses.
    std::string heading() const
    {
        const Settings& st = song_.settings;
        return "song " + std::to_string(number_) + " \"" + st.name + "\"" + (st.templatename ? " (no name)" : "") +
               " of " + filename_;
    }

    double x(std::uint64_t units) const { return left + double(units) * pixelsperunit; }
    double end() const { return x(starts_.back()); }
    // The top edge of a key's row, with the highest key at the top. With highest_ at 83, key 60
    // lies 23 rows down, at 62 + 115 = 177.
    int keyy(int key) const { return rolltop_ + (highest_ - key) * rowheight; }
    // The lane is the key's place in the sorted set: with keys 36, 38 and 42, key 38 gets the
    // second lane, 8 pixels below drumtop_. The key must be in the set, or the result lies below
    // the last lane.
    int drumy(int key) const
    {
        return drumtop_ + int(std::distance(drumkeys_.begin(), drumkeys_.find(std::uint8_t(key)))) * drumrowheight;
    }

    // The key rows with a line and a label at every C, and the drum lane.
    void printlanes(std::ostream& out) const
    {
        // This local hides the margin constant of the same name: here it is the x where the lanes
        // end, at least one pixel past their start when the song has no length.
        const double right = std::max(end(), double(left) + 1);
        out << "<g stroke=\"#d0d0d0\" stroke-width=\"0.5\">\n";
        // Steps of 12 from a C meet every C. The line runs along the lower edge of its row, which
        // separates it from the B below.
        for (int key = lowest_; key <= highest_; key += 12) {
            const int y = keyy(key) + rowheight;
            out << "<line x1=\"" << left << "\" y1=\"" << y << "\" x2=\"" << px(right) << "\" y2=\"" << y << "\"/>\n";
        }
        out << "</g>\n<g text-anchor=\"end\" fill=\"#404040\">\n";
        for (int key = lowest_; key <= highest_; key += 12)
            out << "<text x=\"" << left - 4 << "\" y=\"" << keyy(key) + rowheight << "\">" << keyname(key) << "</text>\n";
        for (std::uint8_t key : drumkeys_) {
            // A key with no drum name is labelled with its note name instead.
            const char* name = smfkit::gmdrumname(key);
            out << "<text x=\"" << left - 4 << "\" y=\"" << drumy(key) + drumrowheight - 1 << "\" font-size=\"" << drumrowheight
                << "\">" << xml(name ? name : keyname(key)) << "</text>\n";
        }
        out << "</g>\n";
        if (!drumkeys_.empty())
            out << "<rect x=\"" << left << "\" y=\"" << drumtop_ << "\" width=\"" << px(right - left) << "\" height=\""
                << drumheight_ << "\" fill=\"#f4f4f4\"/>\n";
    }

    // Bar lines over the lanes, measure numbers where there is room, the
    // meter where it changes.
    void printbars(std::ostream& out) const
    {
        const int top = titleheight + tempoheight;
        const int bottom = drumtop_ + drumheight_;
        out << "<g stroke=\"#a0a0a0\" stroke-width=\"0.5\">\n";
        // The list includes the song's end, so the last measure gets a closing line too.
        for (std::uint64_t s : starts_)
            out << "<line x1=\"" << px(x(s)) << "\" y1=\"" << top << "\" x2=\"" << px(x(s)) << "\" y2=\"" << bottom
                << "\"/>\n";
        out << "</g>\n<g fill=\"#404040\">\n";
        // Both starting values lie outside what can occur, so the first measure always gets its
        // number and its meter.
        double labelled = -1e9;
        int meter = -1;
        // The last entry is the song's end and has no bar; stopping before it keeps the index into
        // the bars valid.
        for (std::size_t i = 0; i + 1 < starts_.size(); ++i) {
            const std::uint8_t code = timeline_.bars[i].metercode;
            const bool changes = code != meter;
            const double at = x(starts_[i]);
            // The distance is taken from the last label, not the last measure: with measures 12
            // pixels wide, every third is numbered, as 36 is the first distance of at least 28. A
            // change of meter is labelled however close it is.
            if (changes || at - labelled >= 28) {
                out << "<text x=\"" << px(at + 2) << "\" y=\"" << top + 11 << "\">" << i
                    << (changes ? " " + metertextof(code) : "") << "</text>\n";
                labelled = at;
            }
            meter = code;
        }
        out << "</g>\n";
    }

    static std::string metertextof(std::uint8_t code)
    {
        // metertext() takes a measure, so the bare code is wrapped in one.
        Measure m;
        m.metercode = code;
        return metertext(m);
    }

    // The song's tempo at the start, then every tempo change.
    void printtempo(std::ostream& out) const
    {
        const int top = titleheight;
        out << "<rect x=\"" << left << "\" y=\"" << top << "\" width=\"" << px(std::max(end() - left, 1.0))
            << "\" height=\"" << tempoheight - 2 << "\" fill=\"#eef3f8\"/>\n";
        out << "<text x=\"" << left - 4 << "\" y=\"" << top + 12 << "\" text-anchor=\"end\" fill=\"#404040\">tempo</text>\n";
        out << "<g fill=\"#203040\">\n";
        out << "<text x=\"" << left + 2 << "\" y=\"" << top + 12 << "\">" << song_.settings.tempo() << "</text>\n";
        for (const TimedEvent& t : tempochanges_) {
            const double at = x(t.time);
            out << "<rect x=\"" << px(at) << "\" y=\"" << top << "\" width=\"1\" height=\"" << tempoheight - 2
                << "\"/>\n<text x=\"" << px(at + 2) << "\" y=\"" << top + 12 << "\">" << t.event.bpm() << "</text>\n";
        }
        out << "</g>\n";
    }

    void printnotes(std::ostream& out) const
    {
        // One group per track, so the colour is written once. Only tracks in the legend are
        // visited, which are those that have notes.
        for (int t : legend_) {
            out << "<g fill=\"" << colours[t] << "\">\n";
            for (const Note& n : notes_) {
                if (n.track != t)
                    continue;
                const double from = x(n.start);
                // Very short notes would vanish, so each is at least one pixel wide: 2 units would
                // give only 0.5.
                const double width = std::max(1.0, double(n.end - n.start) * pixelsperunit);
                // Note bars have the same height everywhere, so in the taller drum lane they are
                // moved down by (8 - 5) / 2 = 1 pixel.
                const int y = t == drumtrack ? drumy(n.key) + (drumrowheight - rowheight) / 2 : keyy(n.key);
                // Louder notes are more opaque: velocity 0 gives 0.3, 63 gives 0.65, and 126 or
                // more gives 1. Even the softest note stays visible.
                const double opacity = 0.3 + 0.7 * std::min(126, int(n.velocity)) / 126.0;
                out << "<rect class=\"note\" x=\"" << px(from) << "\" y=\"" << y << "\" width=\"" << px(width)
                    << "\" height=\"" << rowheight - 1 << "\" fill-opacity=\"" << px(opacity) << "\"/>\n";
            }
            out << "</g>\n";
        }
    }

    // A track whose end record counts more measures than the file stores:
    // the song was cut after measure 255.
    void printcut(std::ostream& out) const
    {
        // A track that stores 256 measures, numbered 0 to 255, and is complete has 255 in its end
        // record; a different index there marks a cut. One is added to the index so that 0 can
        // stand for no cut found.
        std::size_t counted = 0;
        for (const Track& t : song_.tracks)
            if (t.hasend && t.measures.size() == 256 && t.endindex != 255)
                counted = std::max(counted, std::size_t(t.endindex) + 1);
        if (counted == 0)
            return;
        // The mark stands at the end of the stored measures, where the drawing stops, and its
        // label is set to the left of it to stay inside the picture.
        const double at = end();
        out << "<line x1=\"" << px(at) << "\" y1=\"" << titleheight << "\" x2=\"" << px(at) << "\" y2=\""
            << drumtop_ + drumheight_ << "\" stroke=\"#c00000\" stroke-width=\"2\" stroke-dasharray=\"4 3\"/>\n";
        out << "<text x=\"" << px(at - 4) << "\" y=\"" << titleheight + 12
            << "\" text-anchor=\"end\" fill=\"#c00000\">cut here: later measures are not stored</text>\n";
    }

    void printlegend(std::ostream& out) const
    {
        const auto& n = counts_;
        int y = legendtop_;
        for (int t : legend_) {
            out << "<rect x=\"8\" y=\"" << y + 3 << "\" width=\"12\" height=\"8\" fill=\"" << colours[t] << "\"/>\n";
            // Tracks are shown from 0 and channels from 1, as in the JSON form.
            out << "<text x=\"26\" y=\"" << y + 11 << "\">track " << t << ", channel " << t + 1 << ", "
                << xml(programname(song_.settings, t)) << ", " << n[t] << (n[t] == 1 ? " note" : " notes")
                << "</text>\n";
            y += legendrow;
        }
    }

    const Song& file_;
    const SongSlot& song_;
    int number_;
    std::string filename_;
    Timeline timeline_;
    std::vector<std::uint64_t> starts_;
    std::vector<Note> notes_;
    std::vector<TimedEvent> tempochanges_; // those of the song-wide track, in stored order
    std::set<std::uint8_t> drumkeys_;
    std::vector<int> legend_;
    // Must start at zero, because the constructor only increments the entries.
    std::array<std::size_t, 16> counts_{};
    // The range starts crossed, so the first pitched note sets both ends. If it is still crossed
    // after all notes, there were none with a pitch.
    int lowest_ = 127;
    int highest_ = 0;
    int rolltop_ = 0, rollheight_ = 0, drumtop_ = 0, drumheight_ = 0, legendtop_ = 0, height_ = 0;
    double width_ = 0;
};

} // namespace

void printsvg(std::ostream& out, const Song& song, int number, const std::string& filename)
{
    // An out-of-range number draws the nearest song instead of indexing past the array: -1 gives
    // song 0 and 12 gives song 9.
    Picture(song, std::clamp(number, 0, songcount - 1), filename).print(out);
}

} // namespace sngdump
