// The header and the song records.
#include "reader.h"

#include <cstring>

namespace sngdump {

namespace {

// The places of song 0's record that tunepack does not change.
struct Range {
    std::size_t from;
    std::size_t to;
};
constexpr Range unchanged[] = {
    {0x000, recordtempo},
    {recordtempo + 1, recordname},
    {recordname + namelength, recordchannels},
    {recordchannels + channelcount * channelrecordsize, recordsize},
};

std::string songname(int s) { return "song " + std::to_string(s) + "'s"; }

void readname(const std::uint8_t* field, std::size_t offset, int s, Settings& settings, Problems& problems)
{
    const std::uint8_t* tmpl = recordtemplate().data() + recordname;
    settings.templatename = std::memcmp(field, tmpl, namelength) == 0;
    std::size_t length = 0;
    while (length < namelength && field[length] != 0)
        ++length;
    settings.name.assign(reinterpret_cast<const char*>(field), length);
    if (settings.templatename)
        return;
    if (length == 0)
        problems.add(offset, songname(s) + " name field is empty; a song without a name keeps \"NEW SONG  \"");
    for (std::size_t i = length; i < namelength; ++i) {
        if (field[i] != 0) {
            problems.add(offset + i, songname(s) + " name field: byte " + hex(field[i]) +
                                         " after the name's end; the rest of the field is 0x00");
            break;
        }
    }
}

void readchannel(const std::uint8_t* rec, std::size_t offset, int s, int c, ChannelSetting& setting, Problems& problems)
{
    const std::string what = songname(s) + " channel record " + std::to_string(c);
    setting = sngformat::readchannel(rec);
    // Bytes 2, 3 and 5 to 11 are the same in every written channel record
    // but for the channel number at the end.
    std::uint8_t expected[channelrecordsize];
    sngformat::writechannel(expected, c, setting);
    comparebytes(problems, rec, expected, channelrecordsize, offset, what);

    if (c == drumtrack && setting.program != sngformat::drumkit)
        problems.add(offset, what + ": program " + std::to_string(setting.program) + " on the drum channel, which has 128");
    if (c != drumtrack && setting.program > 127)
        problems.add(offset, what + ": program " + std::to_string(setting.program) + " (at most 127)");
    if (setting.volume > 127)
        problems.add(offset + 1, what + ": volume " + std::to_string(setting.volume) + " (at most 127)");
    if (setting.pan > sngformat::maxpan)
        problems.add(offset + 4, what + ": pan " + std::to_string(setting.pan) + " (0 to 30)");
}

// A record as tunepack writes it: the template with the tempo byte, the
// name and the channel records filled in.
void readwritten(const std::uint8_t* rec, std::size_t offset, int s, Settings& settings, Problems& problems)
{
    const std::uint8_t* tmpl = recordtemplate().data();
    for (const Range& r : unchanged)
        comparebytes(problems, rec + r.from, tmpl + r.from, r.to - r.from, offset + r.from, songname(s) + " record");

    settings.tempobyte = rec[recordtempo];
    if (settings.tempobyte < 10 || settings.tempobyte > 210)
        problems.add(offset + recordtempo, songname(s) + " tempo byte " + hex(settings.tempobyte) + " gives " +
                                               std::to_string(settings.tempo()) + " bpm (40 to 240)");
    readname(rec + recordname, offset + recordname, s, settings, problems);
    for (int c = 0; c < channelcount; ++c) {
        std::size_t at = recordchannels + channelrecordsize * c;
        readchannel(rec + at, offset + at, s, c, settings.channels[c], problems);
    }
}

// Some channel record carries the constant bytes of a written one (no
// channel record of the template does).
bool haswrittenchannel(const std::uint8_t* rec)
{
    for (int c = 0; c < channelcount; ++c) {
        const std::uint8_t* ch = rec + recordchannels + channelrecordsize * c;
        if (std::memcmp(ch + 5, channelconstants.data(), channelconstants.size()) == 0)
            return true;
    }
    return false;
}

// The record of a song never written: the template's name and tempo, and
// the programs, volumes and pans of its channel records.
void readtemplate(const std::uint8_t* rec, Settings& settings)
{
    settings.tempobyte = rec[recordtempo];
    settings.templatename = true;
    settings.name.assign(reinterpret_cast<const char*>(rec + recordname), namelength);
    for (int c = 0; c < channelcount; ++c) {
        const std::uint8_t* ch = rec + recordchannels + channelrecordsize * c;
        settings.channels[c] = sngformat::readchannel(ch);
    }
}

} // namespace

void readheader(const ByteView& file, Problems& problems)
{
    const std::uint8_t* h = file.at(0, headersize);
    if (!h)
        return;
    const std::uint8_t* signature = songheader().data();
    if (comparebytes(problems, h, signature, signaturesize, 0, "not a song file: no signature \"KORG9\""))
        comparebytes(problems, h + signaturesize, signature + signaturesize, headersize - signaturesize, signaturesize,
                     "header (1, 1, then zeros)");
}

void readrecords(const ByteView& file, std::array<SongSlot, songcount>& songs, Problems& problems)
{
    for (int s = 0; s < songcount; ++s) {
        SongSlot& song = songs[s];
        const std::size_t offset = recordsoffset + recordsize * s;
        const std::uint8_t* rec = file.at(offset, recordsize);
        if (!rec)
            continue;
        // tunepack always writes song 0's record; any other song keeps the
        // template until a song is put there. A record that has no channel
        // record as written is a template, damaged where it differs.
        song.written = s == 0 || haswrittenchannel(rec);
        if (song.written) {
            readwritten(rec, offset, s, song.settings, problems);
        } else {
            readtemplate(rec, song.settings);
            comparebytes(problems, rec, recordtemplate().data(), recordsize, offset,
                         songname(s) + " record differs from the template");
        }
    }
}

bool startswithsignature(const std::vector<std::uint8_t>& bytes)
{
    return sngformat::startswithsignature(bytes.data(), bytes.size());
}

} // namespace sngdump
