#include "sng2mid/convert.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/fileio.h"
#include "platform/program.h"
#include "platform/replacefile.h"
#include "platform/tempfile.h"
#include "platform/terminal.h"
#include "sng2mid/midisong.h"
#include "smfkit/midiwriter.h"
#include "sngdump/describe.h"
#include "sngformat/layout.h"
#include "sngdump/song.h"
#include "sngdump/tool.h"

namespace sng2mid {

namespace {

// The writer's failures, kept with the system's reason instead of printed.
class Writer : public smfkit::MidiWriter {
public:
    using MidiWriter::MidiWriter;
    void error(const char*) override
    {
        if (failure_ == 0)
            failure_ = errno ? errno : EIO;
    }
    int failure() const { return failure_ ? failure_ : EIO; }

private:
    int failure_ = 0;
};

int cannotwrite(messages::Messages& messages, const char* midfile, int error)
{
    messages.error(std::string("cannot write ") + midfile + ": " + platform::errortext(error));
    return 1;
}

// A song file is never replaced by a MIDI file (such as the input named
// twice): the user would lose it. Only a regular file is looked at: a FIFO
// or a device is written to as it is (and opening a FIFO to read it would
// wait for a writer that never comes).
bool holdssongfile(const char* midfile)
{
    std::error_code ec;
    if (platform::isstandardstream(midfile) || !std::filesystem::is_regular_file(std::filesystem::u8path(midfile), ec))
        return false;
    std::vector<std::uint8_t> head;
    std::string reason;
    return sngdump::loadfile(midfile, sngdump::signaturesize, head, reason) && sngdump::startswithsignature(head);
}

// The MIDI file of `slot`, in `bytes`: the writer seeks back over each
// track's length, so it writes into a private temporary file, which is
// read back whole. Returns 0 or the system's error number.
int makemidi(const sngdump::SongSlot& slot, std::vector<std::uint8_t>& bytes, int& unconverted)
{
    errno = 0;
    platform::FilePtr temp = platform::opentempfile();
    if (!temp)
        return errno ? errno : EIO;
    {
        Writer writer(nullptr, temp.get());
        unconverted = writesong(writer, slot);
        const bool written = writer.finish() == 1;
        const int failure = writer.failure();
        writer.close();
        if (!written)
            return failure;
    }
    errno = 0;
    if (std::fseek(temp.get(), 0, SEEK_END) != 0)
        return errno ? errno : EIO;
    const long size = std::ftell(temp.get());
    if (size < 0 || std::fseek(temp.get(), 0, SEEK_SET) != 0)
        return errno ? errno : EIO;
    bytes.resize(static_cast<std::size_t>(size));
    if (std::fread(bytes.data(), 1, bytes.size(), temp.get()) != bytes.size())
        return errno ? errno : EIO;
    return 0;
}

// Writes the whole MIDI file in one go: into a regular file through a
// temporary file beside it, into a pipe, a FIFO or a device directly, and
// for "-" on standard output (not a terminal: a MIDI file is no text).
int putmidi(const char* midfile, const std::vector<std::uint8_t>& bytes, messages::Messages& messages)
{
    if (platform::isstandardstream(midfile)) {
        if (platform::isterminal(stdout)) {
            messages.error("cannot write standard output: it is a terminal (redirect it to a file or a pipe)");
            return 1;
        }
        if (const int error = platform::writestandardoutput(bytes.data(), bytes.size()))
            return cannotwrite(messages, "standard output", error);
        return 0;
    }
    platform::ReplacingFile output;
    if (!output.prepare(midfile) || !output.put(bytes.data(), bytes.size()))
        return cannotwrite(messages, midfile, output.error());
    return 0;
}

bool hastracks(const sngdump::SongSlot& slot)
{
    for (const sngdump::Track& t : slot.tracks)
        if (!t.measures.empty())
            return true;
    return false;
}

} // namespace

int convert(const char* sngfile, const char* midfile, int song, messages::Messages& messages)
{
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!sngdump::loadfile(sngfile, sngformat::maxfilesize + 1, bytes, reason)) {
        messages.error(std::string("cannot read ") + sngfile + ": " + reason);
        return 1;
    }
    if (!sngdump::startswithsignature(bytes)) {
        messages.error("missing song file signature KORG9");
        return 1;
    }
    const sngdump::Song file = sngdump::readsong(bytes);
    for (const sngdump::Problem& p : file.problems)
        messages.error(sngdump::problemline(p));
    const sngdump::SongSlot& slot = file.songs[static_cast<std::size_t>(song)];
    if (!hastracks(slot)) {
        messages.error("song " + std::to_string(song) + " holds no tracks");
        return 1;
    }

    if (holdssongfile(midfile)) {
        messages.error(std::string(midfile) + " is a song file; it is not replaced");
        return 1;
    }
    int unconverted = 0;
    std::vector<std::uint8_t> midi;
    if (int e = makemidi(slot, midi, unconverted))
        return cannotwrite(messages, platform::isstandardstream(midfile) ? "standard output" : midfile, e);
    if (putmidi(midfile, midi, messages) != 0)
        return 1;
    if (unconverted > 0)
        messages.warning(std::to_string(unconverted) + " events that no MIDI event can carry are left out");
    return messages.haderror() ? 1 : 0;
}

} // namespace sng2mid
