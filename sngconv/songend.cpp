#include "sngconv/songend.h"

#include <algorithm>
#include <array>

#include "smfkit/mergereader.h"

namespace sngconv {

namespace {

// The collector's rules without its records: a note-off stops a note when
// one is open on its channel and key (which of them does not matter for the
// end), and a note that is stopped ends after its start. Every channel
// message comes as it is, undecoded: a note-off that stops nothing is the
// only one that does not count. (Undecoded, the three controllers of a pitch
// bend range are three events of one time.)
class EndScan : public smfkit::MidiMergeReader {
public:
    explicit EndScan(const smfkit::FileImage& image) : smfkit::MidiMergeReader(image)
    {
        using namespace smfkit::option;
        options_ = rawnotes | rawpolypressure | rawcontrol | rawprogram | rawchannelpressure | rawpitchbend;
    }

    void error(const char*) override {}
    void warning(const char*) override {}

    void rawevent(int status, int, const unsigned char* data) override
    {
        const int kind = status & 0xF0;
        if (kind == noteon && data[1] != 0) {
            ++open_[slot(status, data[0])];
        } else if (kind == noteoff || kind == noteon) {
            std::uint32_t& open = open_[slot(status, data[0])];
            if (open == 0)
                return; // stops nothing
            --open;
        }
        now();
    }
    void tempo(std::int32_t) override { now(); }

    SongEnd end;

private:
    static constexpr int noteoff = 0x80;
    static constexpr int noteon = 0x90;
    static std::size_t slot(int status, int key) { return std::size_t(status & 0x0F) << 8 | std::size_t(key & 0xFF); }
    void now() { end.at(static_cast<std::uint32_t>(time_)); }

    std::array<std::uint32_t, 16 * 256> open_{}; // open notes by channel and key
};

// The tracks as the merged reading sets them up (chunks found, first delta
// times read), then each track's bytes walked: delta times, status bytes
// (running status as the parser keeps it), data bytes and meta events.
class EndBounds : public smfkit::MidiMergeReader {
public:
    explicit EndBounds(const smfkit::FileImage& image) : smfkit::MidiMergeReader(image), image_(image) {}

    void error(const char*) override { troubled_ = true; }
    void warning(const char*) override { troubled_ = true; }

    SongEndBounds walk()
    {
        SongEndBounds b;
        if (!mergestart() || troubled_ || unitsperbeat_ <= 0)
            return b;
        for (std::size_t i = 0; i < tracks_.size() && i < std::size_t(ntracks_); ++i)
            if (!tracks_[i].done && !walktrack(tracks_[i], b))
                return b;
        // The reading takes a long pause for damage (a warning and the end
        // of the reading): no delta may come near one, at the slowest tempo.
        const std::uint32_t divisor = static_cast<std::uint32_t>(unitsperbeat_) * 1000;
        const std::uint32_t q = slowesttempo_ / divisor;
        if (maxdelta_ >= smfkit::largedelta || static_cast<std::uint64_t>(maxdelta_ / 1000) * q >= 3600)
            return b;
        b.sure = true;
        return b;
    }

private:
    // Where the walk of a track is: the next event and its time, the
    // running status, and the times of the track's last event that
    // may count and of its last that counts whatever the order of the tracks.
    // Within a track time only grows, so its last such events are its latest.
    struct Walk {
        const unsigned char* p;
        std::uint64_t time;
        unsigned running;
        std::uint64_t last, lastearly;
    };
    static constexpr std::uint64_t none = UINT64_MAX;
    // No running status yet: a status the walk does not vouch for.
    static constexpr unsigned norunning = 0xF4;
    // The longest channel message with the longest delta time after it.
    static constexpr std::ptrdiff_t longeststep = 7;

    bool walktrack(const TrackState& track, SongEndBounds& b)
    {
        if (track.end > image_.length() || track.pos < 0 || track.pos > track.end)
            return false;
        Walk w{image_.data() + track.pos, track.time, norunning, none, none};
        const unsigned char* const end = image_.data() + track.end;
        maxdelta_ = std::max<std::uint64_t>(maxdelta_, track.time);
        // Up to `roomy` a channel message and its delta time lie in the
        // track whatever their bytes; after it every byte is checked.
        const unsigned char* const roomy = end - w.p > longeststep ? end - longeststep : w.p;
        while (w.p < roomy)
            if (!step<false>(w, roomy, end))
                return false;
        while (w.p < end)
            if (!step<true>(w, roomy, end))
                return false;
        if (w.p != end || w.time > UINT32_MAX)
            return false;
        if (w.last != none) {
            b.any = true;
            b.latest = std::max(b.latest, std::uint32_t(w.last));
        }
        if (w.lastearly != none) {
            b.hasearliest = true;
            b.earliest = std::max(b.earliest, std::uint32_t(w.lastearly));
        }
        return true;
    }

    // One event and the delta time after it (none after the track's last
    // event); false for anything the walk does not vouch for. The time is
    // checked once, at the track's end: it only grows. A delta below 1000
    // units cannot come near a pause for damage, so only deltas of more than
    // one byte are kept for that.
    template <bool checked>
    bool step(Walk& w, const unsigned char* roomy, const unsigned char* end)
    {
        const unsigned char*& p = w.p;
        unsigned status = *p;
        if (status >= 0x80)
            ++p;
        else
            status = w.running;
        if (status < 0xF0) {
            w.running = status;
            if ((status & 0xE0) == 0xC0) { // program and channel pressure: one data byte
                if ((checked && p >= end) || p[0] >= 0x80)
                    return false;
                p += 1;
                w.lastearly = w.time;
            } else {
                for (;;) {
                    if ((checked && end - p < 2) || ((p[0] | p[1]) & 0x80))
                        return false;
                    // A note-off counts only when it stops a note.
                    if (!(status < 0xA0 && (status < 0x90 || p[1] == 0)))
                        w.lastearly = w.time;
                    p += 2;
                    // A one-byte delta time, then data bytes in the same
                    // running status, well before the track's end (the
                    // message starts at most one byte past `roomy`): on
                    // without looking at the status again. The run's last
                    // message sets the time of the last event below.
                    if (checked || p >= roomy || ((p[0] | p[1]) & 0x80))
                        break;
                    w.time += *p++;
                }
            }
            w.last = w.time;
            if (checked && p >= end)
                return true;
        } else if (status == 0xFF) {
            if (p >= end)
                return false;
            const unsigned type = *p++;
            std::uint64_t length = 0;
            if (!varlen(p, end, length) || length > std::uint64_t(end - p))
                return false;
            if (type == 0x51) {
                if (length != 3)
                    return false;
                const std::uint32_t tempo = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
                slowesttempo_ = std::max(slowesttempo_, tempo);
                w.last = w.lastearly = w.time;
            }
            p += length;
            if (p >= end)
                return true;
        } else {
            return false; // system exclusive and system messages: the reading knows best
        }
        if (*p < 0x80) {
            w.time += *p++;
            return true;
        }
        std::uint64_t delta = 0;
        if (!varlen(p, end, delta))
            return false;
        maxdelta_ = std::max(maxdelta_, delta);
        w.time += delta;
        return true;
    }

    // A variable-length number of at most four bytes inside the track.
    static bool varlen(const unsigned char*& p, const unsigned char* end, std::uint64_t& value)
    {
        value = 0;
        for (int k = 0; k < 4 && p < end; ++k) {
            const unsigned char c = *p++;
            value = value << 7 | (c & 0x7F);
            if (c < 0x80)
                return true;
        }
        return false;
    }

    const smfkit::FileImage& image_;
    bool troubled_ = false;
    std::uint64_t maxdelta_ = 0;
    std::uint32_t slowesttempo_ = smfkit::defaultmsperbeat;
};

} // namespace

SongEndBounds findsongendbounds(const smfkit::FileImage& image)
{
    EndBounds bounds(image);
    return bounds.walk();
}

SongEnd findsongend(const smfkit::FileImage& image)
{
    EndScan scan(image);
    scan.read(); // what was read before any damage counts
    return scan.end;
}

} // namespace sngconv
