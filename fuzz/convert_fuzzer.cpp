// The whole conversion on the fuzzer's bytes as a MIDI file.
//
// The bytes go to a file in a private directory, tunepack's conversion turns
// it into a song file beside it, as the two-file form does and as
// `--continue` does (a long song continued in the next songs), and the song
// file reader checks what was written each time. Whatever the input, a conversion must end, and a song file it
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
#include "sngconv/songset.h"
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
    for (const bool continuelong : {false, true}) {
        std::error_code ec;
        std::filesystem::remove(sngfile, ec);
        messages::Messages messages(quiet.get());
        const int status = continuelong
                               ? sngconv::convertset({midfile}, sngfile.c_str(), true, messages)
                               : sngconv::convert(midfile.c_str(), sngfile.c_str(), messages);
        const std::string form = continuelong ? " (--continue)" : "";
        if (status != 0 && status != 1)
            fail(("unexpected exit status" + form).c_str(), std::to_string(status) + "\n");

        const bool written = std::filesystem::exists(sngfile, ec);
        if (status == 0 && !written)
            fail(("the conversion reported success but wrote no song file" + form).c_str(), "");
        if (!written)
            continue;
        const std::vector<unsigned char> bytes = testsupport::TempDir::read(sngfile);
        const sngdump::Song song = sngdump::readsong(bytes.data(), bytes.size());
        if (!song.valid())
            fail(("the song file written has faults" + form + ":").c_str(), sngdump::problemlines(song));
    }
    return 0;
}
