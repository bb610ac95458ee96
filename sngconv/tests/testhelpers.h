// Helpers for the converter's tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "messages/messages.h"
#include "platform/tempfile.h"
#include "sngconv/songfile.h"
#include "sngconv/songimage.h"
#include "sngconv/songstream.h"
#include "sngconv/trackbuffer.h"
#include "testsupport/capturedmessages.h"
#include "testsupport/tempdir.h"

namespace sngtest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes readall(std::FILE* f)
{
    Bytes out;
    std::fflush(f);
    std::fseek(f, 0, SEEK_SET);
    std::uint8_t buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    std::fseek(f, 0, SEEK_END); // ready for more output
    return out;
}

// A Messages object whose output the test can read.
using testsupport::CapturedMessages;

// The bytes that TrackBuffer::write puts into a file.
inline Bytes writetrack(sngconv::TrackBuffer& track, int* result = nullptr)
{
    Bytes bytes;
    sngconv::SongStream out(bytes);
    int r = track.write(out);
    if (result)
        *result = r;
    return bytes;
}

// Appends bytes to a measure, growing the track as needed.
inline void fill(sngconv::TrackBuffer& track, int measure, const Bytes& bytes)
{
    track.ensuremeasures(static_cast<std::int16_t>(measure + 1));
    track.append(measure, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

inline Bytes measurebytes(sngconv::TrackBuffer& track, int index)
{
    const sngconv::MeasureBlock* m = track.measure(index);
    const std::uint8_t* b = track.bytes(index);
    return b ? Bytes(b, b + m->length()) : Bytes{};
}

// The song file written from a song image; empty when none was written.
inline Bytes writesong(sngconv::SongImage& song, std::string* messages = nullptr)
{
    testsupport::TempDir dir;
    CapturedMessages captured;
    std::string target = dir.file("song.sng");
    bool written = sngconv::writesongfile(song, target.c_str(), captured.messages);
    if (messages)
        *messages = captured.text();
    return written ? testsupport::TempDir::read(target) : Bytes{};
}

// A 16-bit entry of the address table of a song file.
inline unsigned address(const Bytes& file, int entry)
{
    return file.at(3176 + 2 * entry) | file.at(3176 + 2 * entry + 1) << 8;
}

} // namespace sngtest
