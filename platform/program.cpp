#include "platform/program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

// The parts of runmain() that are the same on every system; the rest is in
// program_posix.cpp and program_windows.cpp.

namespace platform {

namespace {

// std::cout's buffer while the program runs: it hands every byte on to
// the C stream stdout at once, as the standard library's own does, and
// keeps the reason of the first write that failed, which the C stream
// forgets (it drops the bytes it could not write, and a later flush that
// has nothing left to write succeeds).
class StandardOutputBuffer : public std::streambuf {
public:
    ~StandardOutputBuffer() override
    {
        if (std::cout.rdbuf() == this)
            std::cout.rdbuf(previous_);
    }

    void install()
    {
        if (std::cout.rdbuf() != this)
            previous_ = std::cout.rdbuf(this);
    }
    // The error number of the first failure since the last call, or 0.
    int takeerror()
    {
        const int e = error_;
        error_ = 0;
        return e;
    }
    void fail()
    {
        if (!error_)
            error_ = errno ? errno : EIO;
    }

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        errno = 0;
        if (std::fputc(traits_type::to_char_type(c), stdout) == EOF) {
            fail();
            return traits_type::eof();
        }
        return c;
    }
    std::streamsize xsputn(const char* bytes, std::streamsize count) override
    {
        errno = 0;
        const std::size_t written = std::fwrite(bytes, 1, static_cast<std::size_t>(count), stdout);
        if (written < static_cast<std::size_t>(count))
            fail();
        return static_cast<std::streamsize>(written);
    }
    int sync() override
    {
        errno = 0;
        if (std::fflush(stdout) != 0) {
            fail();
            return -1;
        }
        return 0;
    }

private:
    std::streambuf* previous_ = nullptr;
    int error_ = 0;
};

// Made before the program starts (it allocates nothing).
StandardOutputBuffer outputbuffer;

} // namespace

void watchstandardoutput()
{
    outputbuffer.install();
}

int flushstandardoutput()
{
    std::cout.clear();
    errno = 0;
    int error = outputbuffer.takeerror();
    if (std::fflush(stdout) != 0 && !error)
        error = errno ? errno : EIO;
    if (std::ferror(stdout) && !error)
        error = EIO; // a write that failed earlier, and took its bytes with it
    std::clearerr(stdout);
    return error;
}

int writestandardoutput(const void* bytes, std::size_t size)
{
    errno = 0;
    const int error = std::fwrite(bytes, 1, size, stdout) == size ? 0 : errno ? errno : EIO;
    const int flushed = flushstandardoutput();
    return error ? error : flushed;
}

int finishprogram(int status, int outputfailure)
{
    if (int error = flushstandardoutput()) {
        std::fprintf(stderr, "error: cannot write standard output: %s\n", std::strerror(error));
        std::fflush(stderr);
        return outputfailure;
    }
    return status;
}

} // namespace platform
