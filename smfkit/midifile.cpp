/*
 * Gives reading and writing code access to a file's bytes by position. In read mode the bytes come
 * from a FileImage, either the caller's or one loaded from the stream, and look() sets how many
 * may be requested at once. In write mode a small window starting at bufpos_ collects bytes:
 * getwritebuffer() hands out room in it, and flush() stores its first buffill_ bytes when a
 * request falls outside or the file closes.
 */
#include "smfkit/midifile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace smfkit {

namespace {

constexpr std::uint16_t windowsize = 1024;
constexpr std::int32_t wholefilemax = 32767;

// Turns a failed allocation into null, so that the constructor can fall back to smallbuf_ for
// writing.
std::unique_ptr<unsigned char[]> allocate(std::size_t n)
{
    try {
        return std::make_unique<unsigned char[]>(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

MidiFile::MidiFile(const char* filename, std::FILE* file, int mode)
    : filename_(filename)
{
    writing_ = mode == modewrite;
    if (file) {
        file_ = file;
    } else if (filename) {
        ownfile_ = platform::openfile(filename, writing_ ? "wb" : "rb");
        file_ = ownfile_.get();
        // The window is the only buffer a written file needs; without a
        // second one in the stream a failed write shows when it happens.
        if (file_ && writing_)
            std::setvbuf(file_, nullptr, _IONBF, 0);
    }
    open_ = file_ != nullptr;
    if (file_ && writing_) {
        storage_ = allocate(windowsize);
        if (storage_) {
            buffer_ = storage_.get();
            bufsize_ = windowsize;
        }
    }
    if (writing_) {
        if (!buffer_) {
            buffer_ = smallbuf_;
            bufsize_ = sizeof smallbuf_;
        }
        return;
    }
    if (!file_) {
        look(nullptr, mode);
        return;
    }
    // This rewinds a borrowed stream too.
    nomemory_ = ownimage_.load(file_) == FileImage::Load::nomemory;
    look(&ownimage_, mode);
}

MidiFile::MidiFile(const FileImage& image, int mode, const char* filename)
    : filename_(filename)
{
    open_ = true;
    look(&image, mode);
}

// Read mode: looks at the bytes of `image` (none: no file) through the view
// that the mode gives.
void MidiFile::look(const FileImage* image, int mode)
{
    image_ = image;
    filelength_ = image ? image->length() : 0;
    data_ = image ? image->data() : smallbuf_;
    // bufsize_ limits a single request, not the file: a 5000-byte file gets 5000 in modewhole, but
    // 1024 in other modes or above wholefilemax.
    if (!image)
        bufsize_ = sizeof smallbuf_;
    else if (mode == modewhole && filelength_ >= 1 && filelength_ <= wholefilemax)
        bufsize_ = static_cast<std::uint16_t>(filelength_);
    else
        bufsize_ = windowsize;
}

MidiFile::~MidiFile()
{
    // A write error here reaches MidiFile's own error(), since derived parts are already
    // destroyed.
    close();
}

void MidiFile::error(const char* message)
{
    if (!quiet_)
        std::fprintf(stderr, "error: %s\n", message);
}

void MidiFile::warning(const char* message)
{
    if (!quiet_)
        std::fprintf(stderr, "warning: %s\n", message);
}

// The caller fills the n bytes returned before the next call, which may move the window. Going
// back is allowed, but starting beyond filelength_ is refused, so no gap arises.
unsigned char* MidiFile::getwritebuffer(std::int32_t pos, std::uint32_t n)
{
    if (pos < 0 || !buffer_ || n > bufsize_ || pos > filelength_)
        return nullptr;
    std::int64_t end = static_cast<std::int64_t>(pos) + n;
    // With bufpos_ 0 and buffill_ 1020, 8 bytes at 1020 would end at 1028, past 1024: the window
    // is flushed and restarts at 1020 with buffill_ 8.
    if (pos < bufpos_ || pos > static_cast<std::int64_t>(bufpos_) + buffill_ ||
        end > static_cast<std::int64_t>(bufpos_) + bufsize_) {
        flush();
        bufpos_ = pos;
        buffill_ = static_cast<std::uint16_t>(n);
    } else if (end > static_cast<std::int64_t>(bufpos_) + buffill_) {
        buffill_ = static_cast<std::uint16_t>(end - bufpos_);
    }
    if (end > filelength_)
        filelength_ = static_cast<std::int32_t>(std::min<std::int64_t>(end, std::numeric_limits<std::int32_t>::max()));
    return buffer_ + (pos - bufpos_);
}

void MidiFile::flush()
{
    if (!writing_ || buffill_ == 0)
        return;
    if (file_) {
        // Written as one item, so a partial write counts as failure.
        if (std::fseek(file_, bufpos_, SEEK_SET) != 0 || std::fwrite(buffer_, buffill_, 1, file_) != 1) {
            writefailed_ = true;
            error("write error (maybe disk full)");
            return;
        }
    }
    buffill_ = 0;
}

void MidiFile::close()
{
    // Must come first, while stream and buffer still exist.
    flush();
    if (ownfile_) {
        ownfile_.reset();
        file_ = nullptr;
    }
    // Without a buffer every later request fails.
    storage_.reset();
    buffer_ = nullptr;
    data_ = nullptr;
    image_ = nullptr;
    ownimage_.clear();
    bufsize_ = 0;
    buffill_ = 0;
}

} // namespace smfkit
