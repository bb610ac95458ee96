#include "sngconv/songfile.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/replacefile.h"
#include "sngconv/songformat.h"
#include "sngconv/songstream.h"

namespace sngconv {

namespace {

std::string toolargetext(std::uint64_t length)
{
    return "song too large for the song file (" + std::to_string(length) + " bytes of track data, at most " +
           std::to_string(maxtrackdata) + ")";
}

bool cannotwrite(Messages& messages, const char* sngfile, int error)
{
    if (error == ENOMEM)
        messages.outofmemory(); // such as a measure that could not be read back
    else
        messages.error(std::string("cannot write ") + sngfile + ": " + std::strerror(error));
    return false;
}

// The container around the track data, in two sweeps: first the fixed
// parts with placeholder tables and the tracks (which settle song 0's record
// and the tables), then song 0's record and both tables again over their
// placeholders.
void writecontainer(SongStream& out, SongImage& song, Messages& messages)
{
    out.write(songheader().data(), headersize);
    for (int s = 0; s < songcount; ++s)
        out.write(recordtemplate().data(), recordsize);

    SongRecord record = recordtemplate();
    ExtraTable extratable;
    for (int k = 0; k < extrabuffercount; ++k)
        std::memcpy(extratable.data() + 2 * k, emptyextra, 2);
    AddressTable addresstable;
    for (int k = 0; k < addresscount; ++k)
        SongImage::putword(addresstable.data() + 2 * k, baseaddress);
    out.write(extratable.data(), extratable.size());
    out.write(addresstable.data(), addresstable.size());

    song.write(out, record, extratable, addresstable, messages);

    out.seek(recordsoffset);
    out.write(record.data(), record.size());
    out.seek(extratableoffset);
    out.write(extratable.data(), extratable.size());
    out.write(addresstable.data(), addresstable.size());
}

// The whole song file in `bytes`.
bool inmemory(SongImage& song, std::uint64_t length, std::vector<std::uint8_t>& bytes, Messages& messages,
              const char* sngfile)
{
    SongStream out(bytes);
    try {
        bytes.reserve(static_cast<std::size_t>(trackdataoffset + length));
    } catch (const std::bad_alloc&) {
        out.fail(ENOMEM);
    }
    writecontainer(out, song, messages);
    return out.ok() ? true : cannotwrite(messages, sngfile, out.error());
}

// "-": the song file on standard output, made in memory and written in one
// go.
bool writestandardoutput(SongImage& song, std::uint64_t length, Messages& messages)
{
    const char name[] = "standard output";
    std::vector<std::uint8_t> bytes;
    if (!inmemory(song, length, bytes, messages, name))
        return false;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
        return cannotwrite(messages, name, errno ? errno : EIO);
    return true;
}

} // namespace

bool writesongfile(SongImage& song, const char* sngfile, Messages& messages)
{
    if (song.hasunstoredmeasures())
        messages.warning("song is longer than 256 measures; later measures are not stored");
    std::uint64_t length = song.tracklength();
    if (length > maxtrackdata) {
        messages.error(toolargetext(length));
        return false;
    }

    if (platform::isstandardstream(sngfile))
        return writestandardoutput(song, length, messages);
    platform::ReplacingFile output;
    if (!output.open(sngfile))
        return cannotwrite(messages, sngfile, output.error());
    if (output.direct()) {
        // A pipe or a device: no seeking back over the tables, so the whole
        // file is made first and goes out in one go.
        std::vector<std::uint8_t> bytes;
        if (!inmemory(song, length, bytes, messages, sngfile))
            return false;
        SongStream out(output.stream());
        if (!out.write(bytes.data(), bytes.size())) {
            output.abandon();
            return cannotwrite(messages, sngfile, out.error());
        }
    } else {
        SongStream out(output.stream());
        writecontainer(out, song, messages); // every step after a failure does nothing
        if (!out.ok()) {
            output.abandon();
            return cannotwrite(messages, sngfile, out.error());
        }
    }
    if (!output.commit())
        return cannotwrite(messages, sngfile, output.error());
    return true;
}

} // namespace sngconv
