#include "smfkit/midifile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace smfkit {

namespace {

constexpr std::uint16_t windowsize = 1024;
constexpr std::int32_t wholefilemax = 32767;
// Files up to this size are kept in memory while they are read, so that the
// window moves without touching the stream.
constexpr std::int32_t imagelimit = 16 * 1024 * 1024;

std::unique_ptr<unsigned char[]> allocate(std::size_t n)
{
    try {
        return std::make_unique<unsigned char[]>(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The length of a stream, 0 when it cannot be told; lengths beyond the
// position type are cut to what it can address.
std::int32_t streamlength(std::FILE* f)
{
    if (std::fseek(f, 0, SEEK_END) != 0)
        return 0;
    long end = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (end <= 0)
        return 0;
    return static_cast<std::int32_t>(std::min<long long>(end, std::numeric_limits<std::int32_t>::max()));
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
    if (file_ && !writing_) {
        filelength_ = streamlength(file_); // this rewinds a borrowed stream too
        // The whole file in memory: as the window itself in mode 1 for a
        // small file, else under a 1024-byte window.
        bool whole = mode == modewhole && filelength_ >= 1 && filelength_ <= wholefilemax;
        if (filelength_ >= 1 && filelength_ <= imagelimit) {
            storage_ = allocate(static_cast<std::size_t>(filelength_));
            if (storage_ && std::fread(storage_.get(), static_cast<std::size_t>(filelength_), 1, file_) == 1) {
                image_ = true;
                bufsize_ = whole ? static_cast<std::uint16_t>(filelength_) : windowsize;
                buffer_ = storage_.get();
                buffill_ = static_cast<std::uint16_t>(std::min<std::int32_t>(bufsize_, filelength_));
            } else {
                storage_.reset();
            }
            std::fseek(file_, 0, SEEK_SET); // a borrowed stream is left rewound
        }
    }
    if (file_ && !storage_) {
        storage_ = allocate(windowsize);
        if (storage_) {
            buffer_ = storage_.get();
            bufsize_ = windowsize;
        }
    }
    if (!buffer_) {
        buffer_ = smallbuf_;
        bufsize_ = sizeof smallbuf_;
    }
}

MidiFile::~MidiFile()
{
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

std::uint32_t MidiFile::available(std::int32_t pos) const
{
    if (pos < 0)
        return 0;
    if (writing_)
        return pos <= filelength_ ? bufsize_ : 0;
    if (pos >= filelength_)
        return 0;
    return static_cast<std::uint32_t>(std::min<std::int32_t>(bufsize_, filelength_ - pos));
}

// Moves the window to start at pos and fills it with as much of the file as
// it holds. Called by getbuffer only, after its bounds checks.
bool MidiFile::refill(std::int32_t pos)
{
    if (!file_)
        return false;
    std::uint32_t fill = available(pos);
    bufpos_ = pos;
    buffill_ = static_cast<std::uint16_t>(fill);
    if (image_) {
        buffer_ = storage_.get() + pos;
        return true;
    }
    if (fill == 0)
        return true;
    if (std::fseek(file_, pos, SEEK_SET) != 0 || std::fread(buffer_, fill, 1, file_) != 1) {
        buffill_ = 0;
        return false;
    }
    return true;
}

unsigned char* MidiFile::getwritebuffer(std::int32_t pos, std::uint32_t n)
{
    if (pos < 0 || !buffer_ || n > bufsize_ || pos > filelength_)
        return nullptr;
    std::int64_t end = static_cast<std::int64_t>(pos) + n;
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
    flush();
    if (ownfile_) {
        ownfile_.reset();
        file_ = nullptr;
    }
    // Without a buffer every later request fails.
    storage_.reset();
    buffer_ = nullptr;
    image_ = false;
    bufsize_ = 0;
    buffill_ = 0;
}

} // namespace smfkit
