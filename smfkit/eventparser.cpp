// MidiReader::readevent: one event of a track chunk into one callback.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bytescan.h"
#include "smfkit/metatypes.h"
#include "smfkit/midireader.h"

namespace smfkit {

namespace {

// The system exclusive messages with callbacks of their own, as data after
// the F0. Where the second byte is 1n (a device number), only its high
// nibble is compared.
struct KnownSysex {
    const unsigned char* bytes;
    std::uint32_t length;
    void (MidiReader::*callback)();
};

const unsigned char gmon[] = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
const unsigned char gsreset[] = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
const unsigned char gsexit[] = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x7F, 0x42, 0xF7};
const unsigned char xgon[] = {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};

// Tried in this order.
const KnownSysex knownsysex[] = {
    {gmon, sizeof gmon, &MidiReader::gmsystemon},
    {gsreset, sizeof gsreset, &MidiReader::gsreset},
    {gsexit, sizeof gsexit, &MidiReader::gsexit},
    {xgon, sizeof xgon, &MidiReader::xgsystemon},
};

bool matches(const KnownSysex& known, int length, const unsigned char* data)
{
    if (static_cast<std::uint32_t>(length) != known.length)
        return false;
    for (std::uint32_t i = 0; i < known.length; ++i) {
        bool devicenumber = i == 1 && (known.bytes[1] & 0xF0) == 0x10;
        unsigned char mask = devicenumber ? 0xF0 : 0xFF;
        if ((data[i] & mask) != (known.bytes[i] & mask))
            return false;
    }
    return true;
}

const char* const textnames[] = {nullptr, "text", "copyright", "trackname", "instrument", "lyric", "marker", "cuepoint"};

// Data bytes and the option bit that sends them to rawevent, by the high
// nibble of a channel status (8x to Ex).
struct ChannelKind {
    int databytes;
    std::uint16_t rawbit;
};
const ChannelKind channelkinds[7] = {
    {2, option::rawnotes},     {2, option::rawnotes},        {2, option::rawpolypressure},
    {2, option::rawcontrol},   {1, option::rawprogram},      {1, option::rawchannelpressure},
    {2, option::rawpitchbend},
};

} // namespace

std::int32_t MidiReader::eventsize() const
{
    // Counted in 32 bits: a large system exclusive dump or meta event is an
    // event like any other and must not end the reading. An event always
    // occupies at least its status byte, so a parsed event is never 0 long.
    return pos_ - eventstart_;
}

std::int32_t MidiReader::readevent(std::int32_t trackend)
{
    if (eof_)
        return 0;
    eventstart_ = pos_;
    const unsigned char* next = peek(1);
    if (!next) {
        readbyte(); // reports the cut
        return 0;
    }
    int status = *next;
    if (status < 0x80 && runningstatus_ >= 0)
        status = runningstatus_;
    else
        ++pos_; // the status byte looked at is taken
    if (status < 0x80) {
        char message[40];
        std::snprintf(message, sizeof message, "illegal midi command %02X", status);
        error(message);
        return 0;
    }
    if (status < 0xF0) {
        runningstatus_ = static_cast<std::int16_t>(status); // running status: set by channel messages only
        return channelmessage(status);
    }
    return systemmessage(status, trackend);
}

std::int32_t MidiReader::channelmessage(int status)
{
    const ChannelKind& kind = channelkinds[(status >> 4) - 8];
    const unsigned char* p = readbytes(static_cast<std::uint32_t>(kind.databytes));
    if (!p)
        return 0;
    // A copy, so that the data stay valid whatever the callbacks read.
    const unsigned char data[2] = {p[0], kind.databytes > 1 ? p[1] : static_cast<unsigned char>(0)};
    const int channel = status & 0x0F;
    const int kindnibble = status & 0xF0;

    if (kindnibble == 0x80 || kindnibble == 0x90) {
        if (data[0] >= 0x80)
            warning("invalid note value used");
        if (data[1] >= 0x80)
            warning("invalid note velocity used");
    } else if (kindnibble == 0xB0) {
        if (data[1] >= 0x80)
            warning("invalid control value used");
    } else if (kindnibble == 0xC0) {
        if (data[0] >= 0x80)
            warning("invalid program used");
    }

    if (options_ & kind.rawbit) {
        rawevent(status, kind.databytes, data);
        return eventsize();
    }
    switch (kindnibble) {
    case 0x80:
        noteoff(channel, data[0], data[1]);
        break;
    case 0x90:
        if (data[1] == 0)
            noteoff(channel, data[0], 0);
        else
            noteon(channel, data[0], data[1]);
        break;
    case 0xA0:
        polyaftertouch(channel, data[0], data[1]);
        break;
    case 0xB0:
        controlchange(channel, status, data[0], data[1]);
        break;
    case 0xC0:
        program(channel, data[0]);
        break;
    case 0xD0:
        aftertouch(channel, data[0]);
        break;
    default:
        pitchbend(channel, data[0] + 128 * data[1]);
        break;
    }
    return eventsize();
}

void MidiReader::controlchange(int channel, int status, int controller, int value)
{
    if (options_ & option::allcontrols) {
        control(channel, controller, value);
        return;
    }
    switch (controller) {
    case 0: bankselect(channel, value); break;
    case 1: modulation(channel, value); break;
    case 2: breath(channel, value); break;
    case 4: foot(channel, value); break;
    case 5: portamentotime(channel, value); break;
    case 6: dataentry(channel, value); break;
    case 7: volume(channel, value); break;
    case 10: pan(channel, value); break;
    case 11: expression(channel, value); break;
    case 32: bankselectlsb(channel, value); break;
    case 64: sustain(channel, value); break;
    case 91: reverb(channel, value); break;
    case 93: chorus(channel, value); break;
    case 96: dataincrement(channel, value); break;
    case 97: datadecrement(channel, value); break;
    case 100: rpnlsb(channel, value); break;
    case 101: {
        // Pitch bend range: 101 is followed at once, with zero delta times
        // and explicit status bytes, by 100 = 0 and 6 = range.
        const unsigned char* q = peek(8);
        if (q && q[0] == 0x00 && q[1] == status && q[2] == 0x64 && q[3] == 0x00 && q[4] == 0x00 && q[5] == status &&
            q[6] == 0x06) {
            const int range = q[7];
            readbytes(8);
            pitchbendrange(channel, range);
        } else {
            rpnmsb(channel, value);
        }
        break;
    }
    default: control(channel, controller, value); break;
    }
}

std::int32_t MidiReader::systemmessage(int status, std::int32_t trackend)
{
    if (status == 0xF0 || status == 0xF7)
        return sysexevent(trackend);
    if (status == 0xFF)
        return metaevent(trackend);

    int databytes = 0;
    switch (status) {
    case 0xF2: databytes = 2; break;
    case 0xF3: databytes = 1; break;
    case 0xF6: case 0xF8: case 0xFA: case 0xFB: case 0xFC: case 0xFE: break;
    default: {
        char message[40];
        std::snprintf(message, sizeof message, "unexpected command byte %02X", status);
        error(message);
        return 0;
    }
    }
    unsigned char data[2] = {0, 0};
    if (databytes > 0) {
        const unsigned char* p = readbytes(static_cast<std::uint32_t>(databytes));
        if (!p)
            return 0;
        std::memcpy(data, p, static_cast<std::size_t>(databytes));
    }
    if (options_ & option::rawsystem) {
        rawevent(status, databytes, databytes > 0 ? data : nullptr);
        return eventsize();
    }
    switch (status) {
    case 0xF2: songposition(data[0] + 128 * data[1]); break;
    case 0xF3: songselect(data[0]); break;
    case 0xF6: tunerequest(); break;
    case 0xF8: timingclock(); break;
    case 0xFA: start(); break;
    case 0xFB: continueplay(); break;
    case 0xFC: stop(); break;
    default: activesensing(); break;
    }
    return eventsize();
}

// ---- System exclusive (F0) and escape (F7) events, handled alike ------------

std::uint32_t MidiReader::sysexlength(std::int32_t limit)
{
    const std::int32_t start = pos_;
    const std::uint32_t bound = limit > 0 ? static_cast<std::uint32_t>(limit) : 0;
    const std::uint32_t n = std::min(available(start), bound);
    const unsigned char* p = peek(n);
    if (!p)
        return 0;
    // A declared end may lie beyond the window: looked at without a message.
    auto lookup = [&](std::uint64_t offset) {
        const unsigned char* b = getbuffer(clamppos(start + static_cast<std::int64_t>(offset)), 1);
        return b ? static_cast<int>(*b) : -1;
    };
    // The bare form is searched byte by byte: running into the end of the
    // file is reported like any read.
    auto scan = [&](std::uint64_t offset) {
        pos_ = clamppos(start + static_cast<std::int64_t>(offset));
        return readbyte();
    };
    int prefix = 0;
    std::uint32_t length = sysexrule(p, n, bound, lookup, scan, prefix);
    pos_ = start + prefix;
    return length;
}

std::int32_t MidiReader::sysexevent(std::int32_t trackend)
{
    const std::uint32_t length = sysexlength(clamppos(static_cast<std::int64_t>(trackend) - pos_));
    if (length == 0) {
        error("end of sysex not found");
        return 0;
    }
    const std::int32_t start = pos_;
    if (length < available(start)) {
        const unsigned char* data = readbytes(length);
        if (!data)
            return 0;
        const int n = static_cast<int>(length);
        if (!(options_ & option::nosysexmatch))
            sysexdispatch(n, data);
        else if (options_ & option::rawsystem)
            rawevent(0xF0, n, data);
        else
            sysex(n, data);
    } else {
        if (!skipbytes(static_cast<std::int32_t>(length)))
            return 0;
        if (options_ & option::rawsystem)
            rawfileevent(0xF0, getfile(), start, static_cast<std::int32_t>(length));
        else
            sysexfile(getfile(), start, static_cast<std::int32_t>(length));
    }
    return eventsize();
}

void MidiReader::sysexdispatch(int length, const unsigned char* data)
{
    for (const KnownSysex& known : knownsysex) {
        if (matches(known, length, data)) {
            (this->*known.callback)();
            return;
        }
    }
    sysex(length, data);
}

// ---- Meta events (FF type length data) --------------------------------------

std::int32_t MidiReader::metaevent(std::int32_t trackend)
{
    // A file that ends inside the type or the length has said so (reading
    // ends after this event); the event is still dispatched with what was
    // read, a length of 0: a cut end of track is one, a cut tempo is 0.
    const int type = readbyte();
    std::uint32_t length = readvarlen();
    std::int32_t start = pos_;
    // Data that run past the end of the file go to metafile() for what is
    // there, and the track ends at the declared end: the other tracks are
    // read on.

    if (options_ & option::rawsystem) {
        // The data passed begin with the type and length bytes.
        start -= varlenbytes_ + 1;
        length += varlenbytes_ + 1u;
        pos_ = start;
        if (length <= available(start)) {
            const unsigned char* data = readbytes(length);
            if (!data)
                return 0;
            rawevent(0xFF, static_cast<int>(length), data);
        } else {
            rawfileevent(0xFF, getfile(), start, static_cast<std::int32_t>(length));
        }
    } else if ((options_ & option::untypedmeta) && type != metatype::endoftrack) {
        if (length < available(start)) {
            const unsigned char* data = readbytes(length);
            if (!data)
                return 0;
            meta(type, static_cast<int>(length), data);
        } else {
            metafile(type, getfile(), start, static_cast<std::int32_t>(length));
        }
    } else if (available(start) < length) {
        metafile(type, getfile(), start, static_cast<std::int32_t>(length));
    } else if (!metadispatch(type, length, trackend)) {
        return 0;
    }
    // The declared length decides where the next event begins.
    pos_ = clamppos(static_cast<std::int64_t>(start) + length);
    return eventsize();
}

// A meta event whose data lie in the window, to its typed callback. Returns 0
// when a read fails (it has been reported).
bool MidiReader::metadispatch(int type, std::uint32_t length, std::int32_t trackend)
{
    const unsigned char* data = nullptr;
    switch (type) {
    case metatype::sequencenumber:
        if (length != 2)
            break;
        {
            std::uint16_t number = readword();
            if (eof_)
                return false;
            sequencenumber(number);
        }
        return true;
    case metatype::channelprefix:
    case metatype::port:
        if (length != 1)
            break;
        {
            int value = readbyte();
            if (value < 0)
                return false;
            if (type == metatype::channelprefix)
                channelprefix(value);
            else
                port(value);
        }
        return true;
    case metatype::endoftrack:
        if (pos_ < trackend) {
            char message[80];
            std::snprintf(message, sizeof message, "%ld bytes garbage at end of track %d",
                          static_cast<long>(trackend - pos_), static_cast<int>(track_));
            warning(message);
        }
        endoftrack();
        return true;
    case metatype::tempo: {
        // Whatever the length, the first three bytes are the tempo; 0 when
        // the file ends before them (reported, and reading ends).
        std::uint32_t value = read24();
        msperbeat_ = static_cast<std::int32_t>(value);
        tempo(msperbeat_);
        return true;
    }
    case metatype::smpteoffset:
        if (length != 5)
            break;
        data = readbytes(5);
        if (!data)
            return false;
        smpteoffset(data[0] >> 5, data[0] & 0x1F, data[1], data[2], data[3], data[4]);
        return true;
    case metatype::timesignature:
        if (length != 4)
            break;
        data = readbytes(4);
        if (!data)
            return false;
        {
            // 2 to the power of the denominator byte; not representable above 2^30.
            const int denominator = data[1] <= 30 ? 1 << data[1] : 0;
            timesignature(data[0], denominator, data[2], data[3]);
        }
        return true;
    case metatype::keysignature:
        if (length != 2)
            break;
        data = readbytes(2);
        if (!data)
            return false;
        {
            const int sharps = static_cast<signed char>(data[0]);
            if (sharps >= -7 && sharps <= 7 && data[1] <= 1)
                keysignature(sharps, data[1]);
            else
                meta(metatype::keysignature, 2, data);
        }
        return true;
    default:
        if (type >= metatype::firsttext && type <= metatype::lasttext) {
            data = readbytes(length);
            if (!data && length > 0)
                return false;
            text(type, static_cast<int>(length), type <= 7 ? textnames[type] : nullptr, data);
            return true;
        }
        break;
    }
    data = readbytes(length);
    if (!data && length > 0)
        return false;
    meta(type, static_cast<int>(length), data);
    return true;
}

} // namespace smfkit
