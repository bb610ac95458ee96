#include "inputcheck.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "messages/reporting.h"
#include "platform/fileio.h"
#include "smfkit/midireader.h"

namespace sngconv {

namespace {

// Systems differ on opening a folder for reading (some do, Windows says
// "permission denied"): a folder is named as one everywhere.
bool isfolder(const char* utf8name)
{
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::u8path(utf8name), ec);
}

bool cannotopen(const char* midfile, int error, messages::Messages& messages)
{
    if (error == ENOMEM)
        messages.outofmemory();
    else
        messages.error(std::string("cannot open ") + midfile + ": " + std::strerror(error));
    return false;
}

} // namespace

bool canconvert(const char* midfile, smfkit::FileImage& image, messages::Messages& messages)
{
    if (isfolder(midfile))
        return cannotopen(midfile, EISDIR, messages);
    errno = 0;
    platform::FilePtr file = platform::openfile(midfile, "rb");
    if (!file)
        return cannotopen(midfile, errno, messages);
    // A file that opens but cannot be read (a device, a damaged disk).
    errno = 0;
    const int first = std::fgetc(file.get());
    if (first == EOF && std::ferror(file.get()))
        return cannotopen(midfile, errno ? errno : EIO, messages);
    // A pipe cannot go back to its start: the byte is put back.
    if (first != EOF)
        std::ungetc(first, file.get());
    errno = 0;
    switch (image.load(file.get())) {
    case smfkit::FileImage::Load::ok:
        break;
    case smfkit::FileImage::Load::nomemory:
        messages.outofmemory();
        return false;
    case smfkit::FileImage::Load::unreadable:
        return cannotopen(midfile, errno ? errno : EIO, messages);
    }

    messages::Reporting<smfkit::MidiReader> header(messages, image, smfkit::modewindow, midfile);
    if (!header.readheader())
        return false;
    if (header.getunitsperbeat() <= 0) {
        messages.error("unsupported midi time division (SMPTE or zero)");
        return false;
    }
    return true;
}

} // namespace sngconv
