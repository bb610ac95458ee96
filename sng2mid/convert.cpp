#include "sng2mid/convert.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/replacefile.h"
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
    messages.error(std::string("cannot write ") + midfile + ": " + std::strerror(error));
    return 1;
}

// A song file is never replaced by a MIDI file (such as the input named
// twice): the user would lose it.
bool holdssongfile(const char* midfile)
{
    std::vector<std::uint8_t> head;
    std::string reason;
    return sngdump::loadfile(midfile, sngdump::signaturesize, head, reason) && sngdump::startswithsignature(head);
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
    platform::ReplacingFile output;
    if (!output.open(midfile))
        return cannotwrite(messages, midfile, output.error());
    int unconverted = 0;
    bool written = false;
    int failure = 0;
    {
        Writer writer(nullptr, output.stream());
        unconverted = writesong(writer, slot);
        written = writer.finish() == 1;
        failure = writer.failure();
        writer.close();
    }
    if (!written) {
        output.abandon();
        return cannotwrite(messages, midfile, failure);
    }
    if (!output.commit())
        return cannotwrite(messages, midfile, output.error());
    if (unconverted > 0)
        messages.warning(std::to_string(unconverted) + " events that no MIDI event can carry are left out");
    return messages.haderror() ? 1 : 0;
}

} // namespace sng2mid
