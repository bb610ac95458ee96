// FileImage: the bytes of a file, read into memory at once.
//
// Readers look at a file through its image. Readers made on one image (the
// tempo map and the merged reader of a conversion, say) share the bytes and
// all see the file as it was when it was read, whatever happens to the file
// afterwards.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

namespace smfkit {

class FileImage {
public:
    enum class Load {
        ok,
        unreadable, // the stream could not be read to its end
        nomemory,   // no room for the bytes
    };

    FileImage() = default;
    FileImage(const FileImage&) = delete;
    FileImage& operator=(const FileImage&) = delete;
    // Only while no reader looks at it: readers keep its address.
    FileImage(FileImage&&) = default;
    FileImage& operator=(FileImage&&) = default;

    // Reads the whole stream from its start and leaves it rewound. A file
    // longer than the largest position (2 GiB) is read up to there. A
    // stream that cannot seek (a pipe, a FIFO) is read from where it stands
    // to its end, up to the same length. On failure the image is empty.
    Load load(std::FILE* file);
    // Lets the bytes go.
    void clear()
    {
        bytes_.reset();
        length_ = 0;
    }

    // The bytes; never null (an empty image points at a byte of its own).
    const unsigned char* data() const { return bytes_ ? bytes_.get() : &none_; }
    std::int32_t length() const { return length_; }

private:
    Load loadstream(std::FILE* file);

    std::unique_ptr<unsigned char[]> bytes_;
    std::int32_t length_ = 0;
    unsigned char none_ = 0;
};

} // namespace smfkit
