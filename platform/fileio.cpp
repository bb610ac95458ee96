#include "platform/fileio.h"

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/tempfile.h"

#ifdef _WIN32
#include "utf16.h"
#include "windowsapi.h"
#endif

namespace platform {

namespace {

// The bytes of standard input, read to its end the first time "-" is
// opened (standard input can be read only once, and a pipe cannot seek),
// and each opening a private temporary file holding them, which can seek.
FilePtr openstandardinput()
{
    // Larger files than 32-bit file positions reach are no MIDI files.
    constexpr std::uint64_t limit = INT32_MAX;
    static std::string bytes;
    static int failure = -1; // -1: not read yet
    if (failure < 0) {
        char block[65536];
        std::size_t got;
        errno = 0;
        while ((got = std::fread(block, 1, sizeof block, stdin)) > 0 && bytes.size() <= limit)
            bytes.append(block, got);
        failure = std::ferror(stdin) ? (errno ? errno : EIO) : bytes.size() > limit ? EFBIG : 0;
        if (failure)
            bytes.clear();
    }
    if (failure) {
        errno = failure;
        return nullptr;
    }
    FilePtr copy = opentempfile();
    if (!copy)
        return nullptr;
    if ((!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), copy.get()) != bytes.size()) ||
        std::fflush(copy.get()) != 0 || std::fseek(copy.get(), 0, SEEK_SET) != 0) {
        if (!errno)
            errno = EIO;
        return nullptr;
    }
    return copy;
}

} // namespace

FilePtr openfile(const char* utf8name, const char* mode)
{
    if (!utf8name || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    if (isstandardstream(utf8name) && mode[0] == 'r' && std::string(mode).find('+') == std::string::npos)
        return openstandardinput();
    std::string m(mode);
    if (m.find('b') == std::string::npos)
        m += 'b';
#ifdef _WIN32
    // The narrow fopen() reads names in the ANSI code page, which cannot
    // spell most names ("夜曲.mid" on a Western system): open by the wide name.
    std::wstring wname, wmode;
    if (!widen(utf8name, wname) || !widen(m, wmode)) {
        errno = EILSEQ;
        return nullptr;
    }
    FilePtr file(_wfopen(wname.c_str(), wmode.c_str()));
    // Windows refuses to open a folder with "permission denied"; it is
    // named as a folder, as reading one fails on other systems.
    if (!file && errno == EACCES) {
        DWORD attributes = GetFileAttributesW(wname.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            errno = EISDIR;
    }
    return file;
#else
    return FilePtr(std::fopen(utf8name, m.c_str()));
#endif
}

} // namespace platform
