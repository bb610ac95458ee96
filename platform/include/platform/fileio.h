// Owned C streams and opening files by name.
//
// Every file in the project is opened through openfile(): names are UTF-8
// strings as given on the command line, and files are always opened in
// binary mode so that no byte is translated on any system.
#pragma once

#include <cstdio>
#include <memory>

namespace platform {

struct FileCloser {
    void operator()(std::FILE* f) const noexcept
    {
        if (f)
            std::fclose(f);
    }
};

// A C stream that is closed when its owner goes away.
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens a file by its UTF-8 name. `mode` is "rb", "wb", "r+b" and the like;
// a mode without 'b' gets one. Returns null with errno set on failure.
//
// "-" opened for reading is standard input: it is read to its end the first
// time, and every opening gets a stream of those bytes of its own, which can
// seek (the program can read it as often as a file).
FilePtr openfile(const char* utf8name, const char* mode);

// The name "-" on a command line: standard input for a file that is read,
// standard output for one that is written.
inline bool isstandardstream(const char* utf8name)
{
    return utf8name && utf8name[0] == '-' && utf8name[1] == '\0';
}

} // namespace platform
