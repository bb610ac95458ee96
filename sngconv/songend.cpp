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
    bool walktrack(const TrackState& track, SongEndBounds& b)
    {
        const unsigned char* bytes = image_.data();
        const std::int64_t end = track.end;
        if (end > image_.length())
            return false;
        std::int64_t pos = track.pos;
        std::uint64_t time = track.time;
        maxdelta_ = std::max<std::uint64_t>(maxdelta_, track.time);
        int running = -1;
        auto varlen = [&](std::uint64_t& value) {
            value = 0;
            for (int k = 0; k < 4; ++k) {
                if (pos >= end)
                    return false;
                const unsigned char c = bytes[pos++];
                value = value << 7 | (c & 0x7F);
                if (!(c & 0x80))
                    return true;
            }
            return false;
        };
        while (pos < end) {
            int status = bytes[pos];
            if (status < 0x80) {
                if (running < 0)
                    return false;
                status = running;
            } else {
                ++pos;
            }
            if (status < 0xF0) {
                running = status;
                const int kind = status & 0xF0;
                const int n = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
                if (pos + n > end || bytes[pos] >= 0x80 || (n == 2 && bytes[pos + 1] >= 0x80))
                    return false;
                const bool noteoff = kind == 0x80 || (kind == 0x90 && bytes[pos + 1] == 0);
                b.any = true;
                b.latest = std::max(b.latest, std::uint32_t(time));
                if (!noteoff) {
                    b.hasearliest = true;
                    b.earliest = std::max(b.earliest, std::uint32_t(time));
                }
                pos += n;
            } else if (status == 0xFF) {
                if (pos >= end)
                    return false;
                const int type = bytes[pos++];
                std::uint64_t length = 0;
                if (!varlen(length) || pos + std::int64_t(length) > end)
                    return false;
                if (type == 0x51) {
                    if (length != 3)
                        return false;
                    const std::uint32_t tempo = std::uint32_t(bytes[pos]) << 16 | std::uint32_t(bytes[pos + 1]) << 8 | bytes[pos + 2];
                    slowesttempo_ = std::max(slowesttempo_, tempo);
                    b.any = b.hasearliest = true;
                    b.latest = std::max(b.latest, std::uint32_t(time));
                    b.earliest = std::max(b.earliest, std::uint32_t(time));
                }
                pos += std::int64_t(length);
            } else {
                return false; // system exclusive and system messages: the reading knows best
            }
            if (pos >= end)
                break;
            std::uint64_t delta = 0;
            if (!varlen(delta))
                return false;
            maxdelta_ = std::max(maxdelta_, delta);
            time += delta;
            if (time > UINT32_MAX)
                return false;
        }
        return pos == end;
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
