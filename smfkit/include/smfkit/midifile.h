// MidiFile: a file presented as bytes addressed by absolute position.
//
// Every reader of the library derives from MidiFile. It owns (or borrows)
// one C stream and hands out pieces of the file through a single window:
// getbuffer(pos, n) returns n bytes of the file starting at pos, or null.
// The window size decides what the readers can see at once, and so which
// events they read in place and which they pass on as file offsets:
//
//   mode 1, file of 1..32767 bytes   the whole file          (bufsize 32767 max)
//   any other mode with a stream     a 1024-byte window
//   no stream                        a 16-byte inline buffer (every read fails)
//
// A request for more than getbufsize() bytes always fails. Requests inside
// the window never touch the stream; the file's bytes are kept in memory
// from the moment it is opened (files up to 16 MiB), so moving the window is
// cheap as well. Larger files are read through the stream, one seek and one
// read per refill.
//
// Problems are reported through the virtual error() and warning(); the
// defaults print "error: %s\n" and "warning: %s\n" to standard error.
// Neither stops anything by itself: the caller decides.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/fileio.h"

namespace smfkit {

// The library's version text.
const char* version();

// Open modes of MidiFile and the readers.
constexpr int modewindow = 0; // read through the 1024-byte window
constexpr int modewhole = 1;  // read a file of up to 32767 bytes into memory at once
constexpr int modewrite = 2;  // write a new file ("wb")

class MidiFile {
public:
    // Opens `filename` (not copied; may be null) or, when `file` is given,
    // borrows that stream (it is rewound to position 0 and never closed
    // here). isopen() tells whether a stream is available.
    MidiFile(const char* filename, std::FILE* file, int mode);
    virtual ~MidiFile();

    MidiFile(const MidiFile&) = delete;
    MidiFile& operator=(const MidiFile&) = delete;

    // Problem reports; derived classes may replace them.
    virtual void error(const char* message);
    virtual void warning(const char* message);

    // n bytes of the file starting at pos, or null when pos < 0, n >
    // getbufsize() or pos + n lies beyond the file (read mode). In write mode
    // the caller fills the bytes. The pointer is valid until the next call.
    unsigned char* getbuffer(std::int32_t pos, std::uint32_t n);
    // How many bytes starting at pos one getbuffer call can deliver.
    std::uint32_t available(std::int32_t pos) const;
    // Write mode: writes the window back to the file.
    void flush();
    // Flushes, closes an owned stream and releases the buffer; the
    // destructor calls it.
    void close();

    bool isopen() const { return file_ != nullptr; }
    // Write mode: a write-back of the window has failed at least once.
    bool writefailed() const { return writefailed_; }
    std::FILE* getfile() const { return file_; }
    std::int32_t getfilelength() const { return filelength_; }
    std::uint16_t getbufsize() const { return bufsize_; }
    const char* getfilename() const { return filename_; }

protected:
    const char* filename_ = nullptr;
    std::FILE* file_ = nullptr;     // the stream in use, owned or borrowed
    std::uint16_t bufsize_ = 0;     // capacity of the window in bytes
    std::uint16_t buffill_ = 0;     // valid bytes in the window
    std::int32_t bufpos_ = 0;       // file position of the window's first byte
    bool writing_ = false;          // opened in mode 2
    // While set, the default error() and warning() print nothing: for a
    // look at the file during construction, when a derived class's
    // overrides cannot be reached yet and the problems are reported later.
    bool quiet_ = false;
    std::int32_t filelength_ = 0;   // length of the file (write mode: highest position written)
    bool writefailed_ = false;      // a write-back failed ("write error (maybe disk full)")

private:
    bool refill(std::int32_t pos);
    unsigned char* getwritebuffer(std::int32_t pos, std::uint32_t n);

    platform::FilePtr ownfile_;             // set when the stream was opened here
    std::unique_ptr<unsigned char[]> storage_; // window buffer, or the whole file
    bool image_ = false;                    // storage_ holds the whole file from position 0
    unsigned char* buffer_ = nullptr;       // the window's first byte
    unsigned char smallbuf_[16] = {};       // last resort buffer
};

inline unsigned char* MidiFile::getbuffer(std::int32_t pos, std::uint32_t n)
{
    if (writing_)
        return getwritebuffer(pos, n);
    if (pos < 0 || n > bufsize_ || static_cast<std::int64_t>(pos) + n > filelength_)
        return nullptr;
    if (pos < bufpos_ || static_cast<std::int64_t>(bufpos_) + buffill_ < static_cast<std::int64_t>(pos) + n) {
        if (!refill(pos))
            return nullptr;
    }
    return buffer_ + (pos - bufpos_);
}

} // namespace smfkit
