// The header and the song records.
#include "reader.h"
#include "sngdump/layout.h"

#include <cstring>

namespace sngdump {

namespace {

constexpr std::uint8_t signature[headersize] = {'K', 'O', 'R', 'G', '9', 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The places of song 0's record that tunepack does not change.
struct Range {
    std::size_t from;
    std::size_t to;
};
constexpr Range unchanged[] = {
    {0x000, tempobyteat},
    {tempobyteat + 1, nameat},
    {nameat + namesize, channelsat},
    {channelsat + 16 * channelrecordsize, recordsize},
};

void readname(const std::uint8_t* field, std::size_t offset, Settings& settings, Problems& problems)
{
    const std::uint8_t* tmpl = templaterecord().data() + nameat;
    settings.templatename = std::memcmp(field, tmpl, namesize) == 0;
    std::size_t length = 0;
    while (length < namesize && field[length] != 0)
        ++length;
    settings.name.assign(reinterpret_cast<const char*>(field), length);
    if (settings.templatename)
        return;
    if (length == 0)
        problems.add(offset, "song 0's name field is empty; a song without a name keeps \"NEW SONG  \"");
    for (std::size_t i = length; i < namesize; ++i) {
        if (field[i] != 0) {
            problems.add(offset + i, "song 0's name field: byte " + hex(field[i]) +
                                         " after the name's end; the rest of the field is 0x00");
            break;
        }
    }
}

void readchannel(const std::uint8_t* rec, std::size_t offset, int c, ChannelSetting& setting, Problems& problems)
{
    const std::string what = "song 0's channel record " + std::to_string(c);
    setting.program = rec[0];
    setting.volume = rec[1];
    setting.pan = rec[4];
    // Bytes 2, 3 and 5 to 11 are the same in every written channel record
    // but for the channel number at the end.
    std::uint8_t expected[channelrecordsize] = {rec[0], rec[1], 0, 0, rec[4]};
    std::memcpy(expected + 5, channelconstants.data(), channelconstants.size());
    expected[11] = static_cast<std::uint8_t>(c);
    comparebytes(problems, rec, expected, channelrecordsize, offset, what);

    if (c == 9 && setting.program != 128)
        problems.add(offset, what + ": program " + std::to_string(setting.program) + " on the drum channel, which has 128");
    if (c != 9 && setting.program > 127)
        problems.add(offset, what + ": program " + std::to_string(setting.program) + " (at most 127)");
    if (setting.volume > 127)
        problems.add(offset + 1, what + ": volume " + std::to_string(setting.volume) + " (at most 127)");
    if (setting.pan > 30)
        problems.add(offset + 4, what + ": pan " + std::to_string(setting.pan) + " (0 to 30)");
}

void readsong0(const std::uint8_t* rec, Settings& settings, Problems& problems)
{
    const std::uint8_t* tmpl = templaterecord().data();
    for (const Range& r : unchanged)
        comparebytes(problems, rec + r.from, tmpl + r.from, r.to - r.from, recordsoffset + r.from, "song 0's record");

    settings.tempobyte = rec[tempobyteat];
    if (settings.tempobyte < 10 || settings.tempobyte > 210)
        problems.add(recordsoffset + tempobyteat, "song 0's tempo byte " + hex(settings.tempobyte) + " gives " +
                                                      std::to_string(settings.tempo()) + " bpm (40 to 240)");
    readname(rec + nameat, recordsoffset + nameat, settings, problems);
    for (int c = 0; c < 16; ++c) {
        std::size_t at = channelsat + channelrecordsize * c;
        readchannel(rec + at, recordsoffset + at, c, settings.channels[c], problems);
    }
}

} // namespace

void readheader(const ByteView& file, Problems& problems)
{
    const std::uint8_t* h = file.at(0, headersize);
    if (!h)
        return;
    if (comparebytes(problems, h, signature, 5, 0, "not a song file: no signature \"KORG9\""))
        comparebytes(problems, h + 5, signature + 5, headersize - 5, 5, "header (1, 1, then zeros)");
}

void readrecords(const ByteView& file, Settings& settings, Problems& problems)
{
    if (const std::uint8_t* rec = file.at(recordsoffset, recordsize))
        readsong0(rec, settings, problems);
    for (int s = 1; s < songcount; ++s) {
        std::size_t offset = recordsoffset + recordsize * s;
        if (const std::uint8_t* rec = file.at(offset, recordsize))
            comparebytes(problems, rec, templaterecord().data(), recordsize, offset,
                         "song " + std::to_string(s) + "'s record differs from the template");
    }
}

} // namespace sngdump
