#include "inputcheck.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/fileio.h"
#include "smfkit/midireader.h"

namespace sngconv {

namespace {

// Reads the header only, reporting to the conversion's messages.
class HeaderCheck : public smfkit::MidiReader {
public:
    HeaderCheck(const char* filename, std::FILE* file, Messages& messages)
        : smfkit::MidiReader(filename, file, smfkit::modewindow), messages_(messages)
    {
    }
    void error(const char* message) override { messages_.error(message); }
    void warning(const char* message) override { messages_.warning(message); }

private:
    Messages& messages_;
};

bool cannotopen(const char* midfile, int error, Messages& messages)
{
    messages.error(std::string("cannot open ") + midfile + ": " + std::strerror(error));
    return false;
}

} // namespace

bool canconvert(const char* midfile, Messages& messages)
{
    errno = 0;
    platform::FilePtr file = platform::openfile(midfile, "rb");
    if (!file)
        return cannotopen(midfile, errno, messages);
    // Some systems open a directory for reading; the first read tells.
    errno = 0;
    if (std::fgetc(file.get()) == EOF && std::ferror(file.get()))
        return cannotopen(midfile, errno ? errno : EIO, messages);

    HeaderCheck header(midfile, file.get(), messages); // rewinds the stream
    if (!header.readheader())
        return false;
    if (header.getunitsperbeat() <= 0) {
        messages.error("unsupported midi time division (SMPTE or zero)");
        return false;
    }
    return true;
}

} // namespace sngconv
