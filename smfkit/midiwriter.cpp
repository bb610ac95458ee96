/*
 * Builds a Standard MIDI File through the buffer window of MidiFile. A caller gives header(), then
 * starttrack(), events at absolute times, and finish(), which the destructor also calls. The event
 * methods check their arguments and end in event(), which turns the time into a delta from
 * lasttime_ and hands the bytes to put(). Track lengths and the track count are written as zeros
 * first, and putat() fills them in later. An event refused by event() writes nothing, while a
 * failed write sets lost_ and shows in the result of finish().
 */
#include "smfkit/midiwriter.h"

#include <algorithm>
#include <cstring>

#include "smfkit/metatypes.h"

namespace smfkit {

namespace {

constexpr std::uint8_t metastatus = 0xFF;
constexpr std::uint8_t sysexstatus = 0xF0;
constexpr std::uint8_t escapestatus = 0xF7;
constexpr std::int32_t headerlength = 6;
constexpr std::int32_t ntracksat = 10; // "MThd", length, format, then the track count

} // namespace

// Splits the value into groups of seven bits, highest first, with the top bit set on all bytes but
// the last. 480 is 3 * 128 + 96, so it becomes 0x83 0x60 and the result is 2; 0 still takes one
// byte.
int encodevarlen(std::uint32_t value, std::uint8_t out[4])
{
    if (value > maxvarlen)
        return 0;
    int n = 1;
    while (n < 4 && (value >> (7 * n)) != 0)
        ++n;
    for (int i = 0; i < n; ++i) {
        const int shift = 7 * (n - 1 - i);
        out[i] = static_cast<std::uint8_t>(((value >> shift) & 0x7F) | (i < n - 1 ? 0x80 : 0x00));
    }
    return n;
}

MidiWriter::MidiWriter(const char* filename, std::FILE* file)
    : MidiFile(filename, file, modewrite)
{
}

MidiWriter::~MidiWriter()
{
    finish();
}

void MidiWriter::put(const std::uint8_t* bytes, std::uint32_t n)
{
    // In pieces no larger than the window; each piece is written back when
    // the window moves on.
    while (n > 0) {
        const std::uint32_t piece = std::min<std::uint32_t>(n, getbufsize());
        unsigned char* p = getbuffer(pos_, piece);
        // The remaining bytes are dropped and nothing is returned to the caller; finish() reports
        // the loss.
        if (!p) {
            lost_ = true;
            return;
        }
        std::memcpy(p, bytes, piece);
        pos_ += static_cast<std::int32_t>(piece);
        bytes += piece;
        n -= piece;
    }
}

// Overwrites a big-endian field of at most four bytes: 300 in two bytes is 0x01 0x2C. put() writes
// at pos_, so pos_ must be set back afterwards or the next event would overwrite earlier data.
void MidiWriter::putat(std::int32_t pos, std::uint32_t value, int bytes)
{
    std::uint8_t b[4];
    for (int i = 0; i < bytes; ++i)
        b[i] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
    const std::int32_t end = pos_;
    pos_ = pos;
    put(b, static_cast<std::uint32_t>(bytes));
    pos_ = end;
}

int MidiWriter::header(int format, std::uint16_t division)
{
    if (!isopen() || headerdone_ || finished_ || format < 0 || format > 2 || division == 0)
        return 0;
    headerdone_ = true;
    format_ = format;
    const std::uint8_t b[] = {'M', 'T', 'h', 'd', 0, 0, 0, headerlength, 0, static_cast<std::uint8_t>(format),
                              0, 0, // the track count, put in place by finish()
                              static_cast<std::uint8_t>(division >> 8), static_cast<std::uint8_t>(division & 0xFF)};
    put(b, sizeof b);
    return 1;
}

int MidiWriter::starttrack()
{
    if (!headerdone_ || finished_)
        return 0;
    // The open track is closed before the format check, so in format 0 a second call ends the
    // first track and then returns 0.
    if (intrack_)
        endtrack();
    if (format_ == 0 && tracks_ >= 1)
        return 0;
    const std::uint8_t b[] = {'M', 'T', 'r', 'k', 0, 0, 0, 0};
    put(b, sizeof b);
    lengthat_ = pos_ - 4;
    intrack_ = true;
    lasttime_ = 0;
    // -1 equals no status byte, so the first channel message of a track spells out its status.
    status_ = -1;
    ++tracks_;
    return 1;
}

int MidiWriter::endtrack(std::uint32_t time)
{
    if (!intrack_)
        return 0;
    const std::uint8_t lead[] = {metastatus, static_cast<std::uint8_t>(metatype::endoftrack)};
    // event() refuses to write outside a track, so intrack_ is cleared only afterwards. A time
    // before the last event is raised to it.
    event(std::max(time, lasttime_), lead, 2, true, nullptr, 0);
    intrack_ = false;
    // The length runs from behind its own field through the end event: a track holding only 00 FF
    // 2F 00 has length 4.
    const std::int32_t datastart = lengthat_ + 4;
    putat(lengthat_, static_cast<std::uint32_t>(pos_ - datastart), 4);
    return 1;
}

int MidiWriter::finish()
{
    // endtrack() needs finished_ still false, because event() checks it, and flush() must follow
    // the putat() calls, which write through the window. Later calls only repeat the result.
    if (!finished_) {
        if (intrack_)
            endtrack();
        if (headerdone_)
            putat(ntracksat, static_cast<std::uint32_t>(tracks_), 2);
        flush();
        finished_ = true;
    }
    return headerdone_ && !lost_ && !writefailed() ? 1 : 0;
}

bool MidiWriter::delta(std::uint32_t time, std::uint8_t out[4], int& n)
{
    // The subtraction is unsigned, so time 5 after 10 would wrap to a huge delta. Equal times give
    // the one-byte delta 0.
    if (time < lasttime_)
        return false;
    n = encodevarlen(time - lasttime_, out);
    return n > 0;
}

int MidiWriter::event(std::uint32_t time, const std::uint8_t* lead, int leadlength, bool withlength,
                      const std::uint8_t* data, std::uint32_t length)
{
    std::uint8_t d[4], l[4];
    int dn = 0, ln = 0;
    // Delta and length are both encoded before the first put(), so a refused event leaves neither
    // bytes nor a changed lasttime_.
    if (!intrack_ || finished_ || !delta(time, d, dn))
        return 0;
    if (withlength && (ln = encodevarlen(length, l)) == 0)
        return 0;
    put(d, static_cast<std::uint32_t>(dn));
    put(lead, static_cast<std::uint32_t>(leadlength));
    put(l, static_cast<std::uint32_t>(ln));
    if (length > 0)
        put(data, length);
    lasttime_ = time;
    return 1;
}

int MidiWriter::channelmessage(std::uint32_t time, int status, int channel, int data1, int data2, int length)
{
    if (channel < 0 || channel > 15 || data1 < 0 || data1 > 127 || data2 < 0 || data2 > 127)
        return 0;
    const int statusbyte = status | channel;
    // With running status, notes 36 and 40 on channel 2 at velocity 90 become 92 24 5A and, after
    // the next delta, just 28 5A. status_ is tracked even while the option is off.
    const bool omit = runningstatus_ && statusbyte == status_;
    const std::uint8_t all[] = {static_cast<std::uint8_t>(statusbyte), static_cast<std::uint8_t>(data1),
                                static_cast<std::uint8_t>(data2)};
    const int skip = omit ? 1 : 0;
    if (!event(time, all + skip, length - skip, false, nullptr, 0))
        return 0;
    status_ = statusbyte;
    return 1;
}

int MidiWriter::noteon(std::uint32_t time, int channel, int key, int velocity)
{
    return channelmessage(time, 0x90, channel, key, velocity, 3);
}

int MidiWriter::noteoff(std::uint32_t time, int channel, int key, int velocity)
{
    return channelmessage(time, 0x80, channel, key, velocity, 3);
}

int MidiWriter::polyaftertouch(std::uint32_t time, int channel, int key, int pressure)
{
    return channelmessage(time, 0xA0, channel, key, pressure, 3);
}

int MidiWriter::control(std::uint32_t time, int channel, int controller, int value)
{
    return channelmessage(time, 0xB0, channel, controller, value, 3);
}

int MidiWriter::program(std::uint32_t time, int channel, int program)
{
    return channelmessage(time, 0xC0, channel, program, 0, 2);
}

int MidiWriter::aftertouch(std::uint32_t time, int channel, int pressure)
{
    return channelmessage(time, 0xD0, channel, pressure, 0, 2);
}

int MidiWriter::pitchbend(std::uint32_t time, int channel, int value)
{
    if (value < 0 || value > 16383)
        return 0;
    // The low seven bits go first: the centre, 8192, becomes 0x00 0x40.
    return channelmessage(time, 0xE0, channel, value & 0x7F, value >> 7, 3);
}

int MidiWriter::meta(std::uint32_t time, int type, const std::uint8_t* data, std::uint32_t length)
{
    // The end event is left to endtrack(), which also fills in the track length.
    if (type < 0 || type > 127 || type == metatype::endoftrack || (length > 0 && !data))
        return 0;
    const std::uint8_t lead[] = {metastatus, static_cast<std::uint8_t>(type)};
    if (!event(time, lead, 2, true, data, length))
        return 0;
    // A meta event cancels running status, so the next channel message must carry its status byte.
    status_ = -1;
    return 1;
}

int MidiWriter::text(std::uint32_t time, int type, const std::string& text)
{
    // The size is checked before the cast, which could cut a size beyond 32 bits down to a small
    // one.
    if (type < metatype::firsttext || type > metatype::lasttext || text.size() > maxvarlen)
        return 0;
    return meta(time, type, reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::uint32_t>(text.size()));
}

int MidiWriter::tempo(std::uint32_t time, std::uint32_t usperbeat)
{
    if (usperbeat < 1 || usperbeat > 0xFFFFFF)
        return 0;
    const std::uint8_t b[] = {static_cast<std::uint8_t>(usperbeat >> 16), static_cast<std::uint8_t>(usperbeat >> 8),
                              static_cast<std::uint8_t>(usperbeat)};
    return meta(time, metatype::tempo, b, sizeof b);
}

int MidiWriter::timesignature(std::uint32_t time, int numerator, int denominator, int clocks, int notated32)
{
    int power = 0;
    // The file stores the denominator as a power of two. 8 gives 3; 6 also stops at 3, but 8 is
    // not 6, so it is refused below.
    while (power < 31 && (1 << power) < denominator)
        ++power;
    if (numerator < 1 || numerator > 255 || denominator < 1 || (1 << power) != denominator || clocks < 0 ||
        clocks > 255 || notated32 < 0 || notated32 > 255)
        return 0;
    const std::uint8_t b[] = {static_cast<std::uint8_t>(numerator), static_cast<std::uint8_t>(power),
                              static_cast<std::uint8_t>(clocks), static_cast<std::uint8_t>(notated32)};
    return meta(time, metatype::timesignature, b, sizeof b);
}

int MidiWriter::keysignature(std::uint32_t time, int sharps, int minor)
{
    if (sharps < -7 || sharps > 7 || minor < 0 || minor > 1)
        return 0;
    const std::uint8_t b[] = {static_cast<std::uint8_t>(sharps), static_cast<std::uint8_t>(minor)};
    return meta(time, metatype::keysignature, b, sizeof b);
}

// The length counts the bytes after the status. The data goes out as given, so a closing F7 has to
// be part of it.
int MidiWriter::systemexclusive(std::uint32_t time, std::uint8_t status, const std::uint8_t* data, std::uint32_t length)
{
    if ((length > 0 && !data) || !event(time, &status, 1, true, data, length))
        return 0;
    status_ = -1;
    return 1;
}

int MidiWriter::sysex(std::uint32_t time, const std::uint8_t* data, std::uint32_t length)
{
    return systemexclusive(time, sysexstatus, data, length);
}

int MidiWriter::sysexescape(std::uint32_t time, const std::uint8_t* data, std::uint32_t length)
{
    return systemexclusive(time, escapestatus, data, length);
}

} // namespace smfkit
