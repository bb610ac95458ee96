// MidiReader: byte-level reading, the header and track chunks, time.
#include "smfkit/midireader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "bytescan.h"

namespace smfkit {

namespace {

constexpr std::int32_t headersearch = 1024;     // "MThd" must start below this position

bool istype(const unsigned char* p, const char* type)
{
    return p && std::memcmp(p, type, 4) == 0;
}

std::uint32_t bigendian(const unsigned char* p, int n)
{
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

} // namespace

MidiReader::MidiReader(const char* filename, std::FILE* file, int mode)
    : MidiFile(filename, file, mode)
{
}

MidiReader::MidiReader(const FileImage& image, int mode, const char* filename)
    : MidiFile(image, mode, filename)
{
}

std::int32_t MidiReader::clamppos(std::int64_t pos)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(pos, 0, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t MidiReader::chunkend() const
{
    return clamppos(static_cast<std::int64_t>(chunkstart_) + static_cast<std::uint32_t>(chunklength_));
}

// ---- Byte-level reading ----------------------------------------------------

const unsigned char* MidiReader::cannotread(std::uint32_t n)
{
    if (getbufsize() < n) {
        warning("midi event larger than internal bufsize ignored");
    } else if (n > 0) {
        fileended();
    }
    return nullptr;
}

void MidiReader::fileended()
{
    error("unexpected end of file");
    stoptrack_ = true;
    eof_ = true;
}

std::uint16_t MidiReader::readword()
{
    const unsigned char* p = readbytes(2);
    return p ? static_cast<std::uint16_t>(bigendian(p, 2)) : 0;
}

std::uint32_t MidiReader::read24()
{
    const unsigned char* p = readbytes(3);
    return p ? bigendian(p, 3) : 0;
}

std::uint32_t MidiReader::readlong()
{
    const unsigned char* p = readbytes(4);
    return p ? bigendian(p, 4) : 0;
}

std::uint32_t MidiReader::readvarlen()
{
    // The bytes of a whole number are usually at hand: they are read at once
    // (four bytes always hold the whole number; fewer near the file's end).
    std::uint32_t n = 4;
    const unsigned char* p = peek(n);
    if (!p) {
        n = std::min(available(pos_), 4u);
        p = peek(n);
    }
    if (p) {
        std::uint32_t value = 0;
        if (const int k = varlenat(p, n, value)) {
            varlenbytes_ = static_cast<std::uint8_t>(k);
            pos_ += k;
            return value;
        }
    }
    return readvarlenbytewise();
}

// A number that the file's end or the view's bound cuts, byte by byte.
std::uint32_t MidiReader::readvarlenbytewise()
{
    varlenbytes_ = 0;
    std::uint32_t value = 0;
    while (varlenbytes_ < 4) {
        int b = readbyte();
        if (b < 0) {
            // The byte read has reported the end of the file; the number
            // reports it once more as its own failure, because a cut number
            // leaves no value to go on with (the callers look at eof_ only).
            // A reader's own error() sees both; the converter prints a
            // message once.
            error("unexpected end of file");
            eof_ = true;
            return 0;
        }
        ++varlenbytes_;
        value = (value << 7) | static_cast<std::uint32_t>(b & 0x7F);
        if (!(b & 0x80))
            break;
    }
    return value;
}

int MidiReader::skipbytes(std::int32_t n)
{
    if (n < 0 || static_cast<std::int64_t>(pos_) + n > getfilelength())
        return 0;
    pos_ += n;
    return 1;
}

void MidiReader::setpos(std::int32_t pos)
{
    if (pos >= 0)
        pos_ = pos;
}

// ---- Header ----------------------------------------------------------------

std::int32_t MidiReader::findheader()
{
    std::int32_t scan = 0;
    while (scan < headersearch && scan < getfilelength()) {
        pos_ = scan;
        std::uint32_t n = available(scan);
        const unsigned char* piece = peek(n);
        if (!piece || n < 4)
            break;
        for (std::uint32_t i = 0; i + 4 <= n; ++i) {
            if (istype(piece + i, "MThd")) {
                pos_ = scan + static_cast<std::int32_t>(i);
                return pos_;
            }
        }
        scan += static_cast<std::int32_t>(n - 3); // the first start not yet tested
    }
    pos_ = 0;
    return -1;
}

int MidiReader::readheader()
{
    eof_ = false;
    if (!isopen())
        return 0;
    if (outofmemory()) {
        error("out of memory");
        return 0;
    }
    if (findheader() < 0 || !istype(readbytes(4), "MThd")) {
        error("missing midi header MThd");
        return 0;
    }
    // A read that cannot be delivered has said so and ends the header.
    // A length cut by the end of the file reads as 0: too short, as said.
    chunklength_ = static_cast<std::int32_t>(readlong());
    chunkstart_ = pos_ - 8;
    if (static_cast<std::uint32_t>(chunklength_) < 6) {
        error("illegal midi header");
        return 0;
    }
    if (eof_)
        return 0;
    format_ = static_cast<std::int16_t>(readword());
    if (eof_)
        return 0;
    // A damaged format word: the tracks are read as those of format 1, as
    // other readers read them.
    if (format_ < 0 || format_ > 2) {
        warning(("unknown midi format " + std::to_string(static_cast<std::uint16_t>(format_)) +
                 " read as format 1").c_str());
        format_ = 1;
    }
    ntracks_ = static_cast<std::int16_t>(readword());
    if (eof_)
        return 0;
    unitsperbeat_ = static_cast<std::int16_t>(readword());
    if (eof_)
        return 0;
    msdivisor_ = static_cast<std::int32_t>(unitsperbeat_) * 1000;
    msperbeat_ = defaultmsperbeat; // until a tempo event says otherwise
    if (format_ == 0 && ntracks_ > 1)
        warning("wrong midi type");
    header(format_, ntracks_, unitsperbeat_);
    pos_ = clamppos(static_cast<std::int64_t>(chunkstart_) + 8 + static_cast<std::uint32_t>(chunklength_));
    if (eof_)
        return 0;
    chunkstart_ = 0;
    return 1;
}

// ---- Tracks ----------------------------------------------------------------

int MidiReader::read()
{
    eof_ = false;
    eventstart_ = pos_;
    if (!readheader())
        return 0;
    eventstart_ = pos_;
    // A count of 32768 or more is negative here and reads no track.
    for (int t = 1; t <= ntracks_; ++t) {
        track_ = static_cast<std::int16_t>(t);
        if (!readtrack(t))
            return 0;
    }
    if (pos_ >= getfilelength()) {
        percent_ = 100;
        progress(100);
    }
    endoffile();
    return 1;
}

int MidiReader::readtrack(int track)
{
    chunkstart_ = pos_;
    if (eof_)
        return 0;
    stoptrack_ = false;
    time_ = 0;
    ms_ = 0;
    msfraction_ = 0;
    runningstatus_ = -1;
    eventstart_ = pos_;

    // Chunks of other types are skipped when they lie wholly inside the file;
    // the chunk type is looked at before anything is consumed.
    for (;;) {
        const unsigned char* type = peek(4);
        if (istype(type, "MTrk"))
            break;
        const unsigned char* alien = type ? peek(8) : nullptr;
        std::int64_t next = alien ? static_cast<std::int64_t>(pos_) + 8 + bigendian(alien + 4, 4) : 0;
        if (!alien || next > getfilelength()) {
            error("missing midi track MTrk");
            return 0;
        }
        pos_ = static_cast<std::int32_t>(next);
        chunkstart_ = pos_;
        eventstart_ = pos_;
    }
    readbytes(4);
    chunklength_ = static_cast<std::int32_t>(readlong());
    if (eof_)
        return 0; // the chunk header is cut by the end of the file
    trackchannel_ = static_cast<std::int16_t>(scanchannel(chunklength_));
    trackstart(track, chunklength_, trackchannel_);

    chunkstart_ = pos_;
    eventstart_ = pos_;
    const std::int32_t end = chunkend();
    runningstatus_ = -1;
    if (!(options_ & option::skipevents)) {
        const std::int64_t filelength = getfilelength();
        while (!stoptrack_ && pos_ < end) {
            // An event whose declared length runs past the end of the file
            // leaves pos_ there; the file is then read to its end, not further.
            const std::int64_t done = std::min<std::int64_t>(pos_, filelength);
            int percentage = filelength > 0 ? static_cast<int>(done * 100 / filelength) : 0;
            if (percentage != percent_) {
                percent_ = static_cast<std::int16_t>(percentage);
                progress(percentage);
            }
            std::uint32_t delta = readvarlen();
            if (eof_)
                return 0;
            if (delta >= largedelta || timewraps(static_cast<std::uint32_t>(time_), delta)) {
                largepause(static_cast<std::int32_t>(delta));
                stoptrack_ = true;
                break;
            }
            deltatime(static_cast<std::int32_t>(delta));
            if (eof_)
                return 0;
            time_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(time_) + delta);
            addtime(delta, ms_, msfraction_);
            if (readevent(end) <= 0) {
                stoptrack_ = false;
                return 0;
            }
            if (eof_)
                return 0;
        }
    }
    stoptrack_ = false;
    pos_ = end; // a chunk is always left at its announced end
    eventstart_ = pos_;
    trackend(track);
    return 1;
}

// ---- Channel pre-scan --------------------------------------------------------

int MidiReader::scanchannel(std::int32_t length)
{
    if (options_ & option::skipevents)
        return -1;
    std::uint32_t n = std::min(available(pos_), static_cast<std::uint32_t>(length));
    const unsigned char* p = peek(n);
    if (!p)
        return -1;
    return channelofbytes(p, n);
}

// ---- Time --------------------------------------------------------------------

void MidiReader::addtime(std::uint32_t units, std::int32_t& ms, std::uint32_t& fraction)
{
    if (units == 0 || msdivisor_ == 0)
        return;
    const std::uint32_t divisor = static_cast<std::uint32_t>(msdivisor_);
    const std::uint32_t q = static_cast<std::uint32_t>(msperbeat_) / divisor; // whole ms per unit
    const std::uint32_t r = static_cast<std::uint32_t>(msperbeat_) % divisor;
    std::uint32_t whole = static_cast<std::uint32_t>(ms);
    // (units / 1000) * q approximates the pause in seconds.
    if (static_cast<std::uint64_t>(units / 1000) * q >= 3600 || units >= largedelta) {
        largepause(static_cast<std::int32_t>(units));
        stoptrack_ = true;
        ms = static_cast<std::int32_t>(whole + q * units);
        fraction = 0;
        return;
    }
    // Exact: the remainders of all units are carried in 64 bits.
    std::uint64_t rest = static_cast<std::uint64_t>(fraction) + static_cast<std::uint64_t>(r) * units;
    ms = static_cast<std::int32_t>(whole + q * units + static_cast<std::uint32_t>(rest / divisor));
    fraction = static_cast<std::uint32_t>(rest % divisor);
}

} // namespace smfkit
