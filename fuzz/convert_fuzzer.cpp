// The whole conversion on the fuzzer's bytes as a MIDI file.
//
// The bytes go to a file in a private directory, tunepack's conversion turns
// it into a song file beside it, and the song file reader checks what was
// written. Whatever the input, a conversion must end, and a song file it
// leaves behind must be sound: any structural fault the reader finds is a
// failure. A conversion that reports success must have written the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "messages/messages.h"
#include "platform/fileio.h"
#include "sngconv/convert.h"
#include "sngdump/describe.h"
#include "sngdump/song.h"
#include "testsupport/tempdir.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "convert_fuzzer: %s\n%s", what, detail.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const testsupport::TempDir dir;
    static const std::string midfile = dir.file("input.mid");
    static const std::string sngfile = dir.file("output.sng");
    // The conversion's lines are of no interest here.
    static const platform::FilePtr quiet = platform::openfile("/dev/null", "wb");

    dir.write("input.mid", std::vector<std::uint8_t>(data, data + size));
    std::error_code ec;
    std::filesystem::remove(sngfile, ec);

    messages::Messages messages(quiet.get());
    const int status = sngconv::convert(midfile.c_str(), sngfile.c_str(), messages);
    if (status != 0 && status != 1)
        fail("unexpected exit status", std::to_string(status) + "\n");

    const bool written = std::filesystem::exists(sngfile, ec);
    if (status == 0 && !written)
        fail("the conversion reported success but wrote no song file", "");
    if (!written)
        return 0;
    const std::vector<unsigned char> bytes = testsupport::TempDir::read(sngfile);
    const sngdump::Song song = sngdump::readsong(bytes.data(), bytes.size());
    if (!song.valid())
        fail("the song file written has faults:", sngdump::problemlines(song));
    return 0;
}
