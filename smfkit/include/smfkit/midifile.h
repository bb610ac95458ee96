// MidiFile: a file presented as bytes addressed by absolute position.
//
// Every reader of the library derives from MidiFile. In read mode the whole
// file is read into memory when it is opened (or the object looks at a
// FileImage read before), and getbuffer(pos, n) hands out n bytes of it
// starting at pos, or null: one bounded view. Its bound, getbufsize(),
// decides what the readers can see at once, and so which events they read
// in place and which they pass on as file offsets:
//
//   mode 1, file of 1..32767 bytes   the whole file          (bufsize 32767 max)
//   any other mode with a file       1024 bytes
//   no file                          16 bytes (every read fails)
//
// A request for more than getbufsize() bytes, or for bytes beyond the end of
// the file, always fails; any other request is answered from memory.
//
// In write mode the object writes a new file through a 1024-byte window
// that getbuffer hands out for the caller to fill.
//
// Problems are reported through the virtual error() and warning(); the
// defaults print "error: %s\n" and "warning: %s\n" to standard error.
// Neither stops anything by itself: the caller decides.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/fileio.h"
#include "smfkit/fileimage.h"

namespace smfkit {

// The library's version text.
const char* version();

// Open modes of MidiFile and the readers.
constexpr int modewindow = 0; // read through a view of 1024 bytes
constexpr int modewhole = 1;  // a file of up to 32767 bytes in one view
constexpr int modewrite = 2;  // write a new file ("wb")

class MidiFile {
public:
    // Opens `filename` (not copied; may be null) or, when `file` is given,
    // borrows that stream (it is rewound to position 0 and never closed
    // here); in read mode reads the whole file. isopen() tells whether a
    // file is available.
    MidiFile(const char* filename, std::FILE* file, int mode);
    // Reads the bytes of `image` (borrowed: it must outlive the object);
    // there is no stream. `filename` is only kept, for messages.
    MidiFile(const FileImage& image, int mode, const char* filename = nullptr);
    virtual ~MidiFile();

    MidiFile(const MidiFile&) = delete;
    MidiFile& operator=(const MidiFile&) = delete;

    // Problem reports; derived classes may replace them.
    virtual void error(const char* message);
    virtual void warning(const char* message);

    // n bytes of the file starting at pos, or null when pos < 0, n >
    // getbufsize() or pos + n lies beyond the file. In read mode the bytes
    // are the file's and stay valid while the object is open (they must not
    // be changed); in write mode the caller fills them, and the pointer is
    // valid until the next call.
    unsigned char* getbuffer(std::int32_t pos, std::uint32_t n);
    // How many bytes starting at pos one getbuffer call can deliver.
    std::uint32_t available(std::int32_t pos) const
    {
        if (pos < 0)
            return 0;
        if (writing_)
            return pos <= filelength_ ? bufsize_ : 0;
        if (pos >= filelength_)
            return 0;
        return filelength_ - pos < bufsize_ ? static_cast<std::uint32_t>(filelength_ - pos) : bufsize_;
    }
    // Write mode: writes the window back to the file.
    void flush();
    // Flushes, closes an owned stream and releases the buffer; the
    // destructor calls it.
    void close();

    bool isopen() const { return open_; }
    // The file opened but there was no memory for its bytes: it reads as
    // empty.
    bool outofmemory() const { return nomemory_; }
    // Read mode: the bytes read, which other readers may look at too; null
    // in write mode.
    const FileImage* image() const { return image_; }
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
    std::uint16_t buffill_ = 0;     // write mode: valid bytes in the window
    std::int32_t bufpos_ = 0;       // write mode: file position of the window's first byte
    bool writing_ = false;          // opened in mode 2
    // While set, the default error() and warning() print nothing: for a
    // look at the file during construction, when a derived class's
    // overrides cannot be reached yet and the problems are reported later.
    bool quiet_ = false;
    std::int32_t filelength_ = 0;   // length of the file (write mode: highest position written)
    bool writefailed_ = false;      // a write-back failed ("write error (maybe disk full)")
    // Read mode: the file's first byte (never null while open: an empty or
    // missing file points at a byte of its own).
    const unsigned char* data_ = nullptr;

private:
    void look(const FileImage* image, int mode);
    unsigned char* getwritebuffer(std::int32_t pos, std::uint32_t n);

    platform::FilePtr ownfile_;             // set when the stream was opened here
    FileImage ownimage_;                    // the bytes, when this object read them
    const FileImage* image_ = nullptr;      // the bytes looked at: ownimage_ or a borrowed image
    bool open_ = false;
    bool nomemory_ = false;
    std::unique_ptr<unsigned char[]> storage_; // write mode: the window
    unsigned char* buffer_ = nullptr;       // write mode: the window's first byte
    unsigned char smallbuf_[16] = {};       // without a file
};

inline unsigned char* MidiFile::getbuffer(std::int32_t pos, std::uint32_t n)
{
    if (writing_)
        return getwritebuffer(pos, n);
    if (pos < 0 || n > bufsize_ || static_cast<std::int64_t>(pos) + n > filelength_)
        return nullptr;
    // Read mode hands out the file's own bytes; the signature serves both modes.
    return const_cast<unsigned char*>(data_) + pos;
}

} // namespace smfkit
