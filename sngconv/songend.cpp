#include "sngconv/songend.h"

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

} // namespace

SongEnd findsongend(const smfkit::FileImage& image)
{
    EndScan scan(image);
    scan.read(); // what was read before any damage counts
    return scan.end;
}

} // namespace sngconv
