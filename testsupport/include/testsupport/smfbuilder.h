// A small assembler for Standard MIDI Files, for tests.
//
// Tests describe their input as events instead of hex dumps:
//
//   Track t;
//   t.tempo(0, 500000).noteon(0, 0, 60, 100).noteoff(96, 0, 60).end();
//   Bytes midi = Smf(1, 96).track(t).bytes();
//
// Every event method takes the delta time first. Methods that write a status
// byte always write it; `running()` writes data bytes only, to build running
// status by hand. Nothing is checked, so damaged files are as easy to write
// as good ones.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

inline void appendvarlen(Bytes& out, std::uint32_t value)
{
    std::uint8_t tmp[5];
    int n = 0;
    tmp[n++] = value & 0x7F;
    while ((value >>= 7) != 0)
        tmp[n++] = 0x80 | (value & 0x7F);
    while (n > 0)
        out.push_back(tmp[--n]);
}

inline void appendbe(Bytes& out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The events of one track chunk.
class Track {
public:
    // Delta time followed by raw bytes (status and data as given).
    Track& event(std::uint32_t delta, std::initializer_list<int> bytes)
    {
        appendvarlen(data_, delta);
        return raw(bytes);
    }
    Track& event(std::uint32_t delta, const Bytes& bytes)
    {
        appendvarlen(data_, delta);
        data_.insert(data_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // Raw bytes without a delta time in front.
    Track& raw(std::initializer_list<int> bytes)
    {
        for (int b : bytes)
            data_.push_back(static_cast<std::uint8_t>(b));
        return *this;
    }
    Track& raw(const Bytes& bytes)
    {
        data_.insert(data_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Track& varlen(std::uint32_t value)
    {
        appendvarlen(data_, value);
        return *this;
    }
    // Data bytes only: the event relies on running status.
    Track& running(std::uint32_t delta, std::initializer_list<int> data) { return event(delta, data); }

    Track& noteon(std::uint32_t delta, int ch, int key, int vel) { return event(delta, {0x90 | ch, key, vel}); }
    Track& noteoff(std::uint32_t delta, int ch, int key, int vel = 0) { return event(delta, {0x80 | ch, key, vel}); }
    Track& polyaftertouch(std::uint32_t delta, int ch, int key, int pressure) { return event(delta, {0xA0 | ch, key, pressure}); }
    Track& control(std::uint32_t delta, int ch, int controller, int value) { return event(delta, {0xB0 | ch, controller, value}); }
    Track& program(std::uint32_t delta, int ch, int program) { return event(delta, {0xC0 | ch, program}); }
    Track& aftertouch(std::uint32_t delta, int ch, int pressure) { return event(delta, {0xD0 | ch, pressure}); }
    Track& pitchbend(std::uint32_t delta, int ch, int value) { return event(delta, {0xE0 | ch, value & 0x7F, (value >> 7) & 0x7F}); }

    // Meta event FF type length data.
    Track& meta(std::uint32_t delta, int type, const Bytes& payload)
    {
        appendvarlen(data_, delta);
        data_.push_back(0xFF);
        data_.push_back(static_cast<std::uint8_t>(type));
        appendvarlen(data_, static_cast<std::uint32_t>(payload.size()));
        return raw(payload);
    }
    Track& text(std::uint32_t delta, int type, const std::string& s) { return meta(delta, type, Bytes(s.begin(), s.end())); }
    Track& trackname(std::uint32_t delta, const std::string& s) { return text(delta, 3, s); }
    Track& tempo(std::uint32_t delta, std::uint32_t usperbeat)
    {
        Bytes b;
        appendbe(b, usperbeat, 3);
        return meta(delta, 0x51, b);
    }
    // Time signature with the denominator as a power of two (2 = quarter).
    Track& timesig(std::uint32_t delta, int numerator, int denominatorpower, int clocks = 24, int notated32 = 8)
    {
        return meta(delta, 0x58, Bytes{std::uint8_t(numerator), std::uint8_t(denominatorpower), std::uint8_t(clocks), std::uint8_t(notated32)});
    }
    Track& keysig(std::uint32_t delta, int sharps, int minor) { return meta(delta, 0x59, Bytes{std::uint8_t(sharps), std::uint8_t(minor)}); }
    Track& end(std::uint32_t delta = 0) { return meta(delta, 0x2F, Bytes{}); }

    // System exclusive in file form: F0, length, data (the data should end with F7).
    Track& sysex(std::uint32_t delta, const Bytes& payload)
    {
        appendvarlen(data_, delta);
        data_.push_back(0xF0);
        appendvarlen(data_, static_cast<std::uint32_t>(payload.size()));
        return raw(payload);
    }

    const Bytes& bytes() const { return data_; }
    std::size_t size() const { return data_.size(); }

private:
    Bytes data_;
};

// A whole file: header chunk, then chunks in the order they are added.
class Smf {
public:
    Smf(int format, int division) : format_(format), division_(division) {}

    // Announce another track count than the number of tracks added.
    Smf& ntracks(int n) { ntracks_ = n; return *this; }
    // Header chunk length other than 6 (extra bytes are zeros).
    Smf& headerlength(std::uint32_t n) { headerlength_ = n; return *this; }
    // Bytes in front of "MThd".
    Smf& prefix(const Bytes& b) { prefix_ = b; return *this; }

    Smf& track(const Track& t) { return chunk("MTrk", t.bytes()); }
    // A chunk of any type with its real length.
    Smf& chunk(const std::string& type, const Bytes& data)
    {
        return chunk(type, data, static_cast<std::uint32_t>(data.size()));
    }
    // A chunk whose length field says something else than its data.
    Smf& chunk(const std::string& type, const Bytes& data, std::uint32_t declared)
    {
        body_.insert(body_.end(), type.begin(), type.end());
        appendbe(body_, declared, 4);
        body_.insert(body_.end(), data.begin(), data.end());
        if (type == "MTrk")
            ++added_;
        return *this;
    }
    // Bytes after the last chunk.
    Smf& tail(const Bytes& b) { body_.insert(body_.end(), b.begin(), b.end()); return *this; }

    Bytes bytes() const
    {
        Bytes out = prefix_;
        const std::string mthd = "MThd";
        out.insert(out.end(), mthd.begin(), mthd.end());
        appendbe(out, headerlength_, 4);
        appendbe(out, static_cast<std::uint32_t>(format_), 2);
        appendbe(out, static_cast<std::uint32_t>(ntracks_ >= 0 ? ntracks_ : added_), 2);
        appendbe(out, static_cast<std::uint32_t>(division_), 2);
        for (std::uint32_t i = 6; i < headerlength_; ++i)
            out.push_back(0);
        out.insert(out.end(), body_.begin(), body_.end());
        return out;
    }

private:
    int format_;
    int division_;
    int ntracks_ = -1;
    int added_ = 0;
    std::uint32_t headerlength_ = 6;
    Bytes prefix_;
    Bytes body_;
};

} // namespace testsupport
