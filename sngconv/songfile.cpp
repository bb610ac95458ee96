#include "sngconv/songfile.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fileio.h"
#include "platform/terminal.h"

namespace sngconv {

std::string toolargetext(std::uint64_t length)
{
    return "song too large for the song file (" + std::to_string(length) + " bytes of track data, at most " +
           std::to_string(maxtrackdata) + ")";
}

std::string toolongtext(const std::string& rest)
{
    return "song is longer than 256 measures; " + rest;
}

bool SongFileWriter::cannotwrite(int error)
{
    failed_ = true;
    if (error == ENOMEM)
        messages_.outofmemory(); // such as a measure that could not be read back
    else
        messages_.error(std::string("cannot write ") + sngfile_ + ": " + std::strerror(error));
    return false;
}

// The file in two sweeps: first the fixed parts with placeholder tables,
// then the tracks song by song (which settle the records and the tables),
// then the records and both tables again over their placeholders.
bool SongFileWriter::open(const char* sngfile)
{
    sngfile_ = sngfile;
    tostdout_ = platform::isstandardstream(sngfile);
    if (tostdout_) {
        sngfile_ = "standard output";
        // A song file is no text for a person: as other programs that write
        // binary data do, a terminal is refused.
        if (platform::isterminal(stdout)) {
            messages_.error(std::string("cannot write ") + sngfile_ + ": it is a terminal (redirect it to a file or a pipe)");
            return false;
        }
        out_.emplace(memory_);
    } else if (!output_.open(sngfile)) {
        return cannotwrite(output_.error());
    } else if (output_.direct()) {
        // No seeking back over the tables: the file is made first.
        out_.emplace(memory_);
    } else {
        out_.emplace(output_.stream());
    }
    for (SongRecord& r : records_)
        r = recordtemplate();
    for (int k = 0; k < addresscount; ++k)
        sngformat::putword(addresstable_.data() + 2 * k, baseaddress);

    out_->write(songheader().data(), headersize);
    for (const SongRecord& r : records_)
        out_->write(r.data(), r.size());
    // The extra buffers are never filled: each entry is that of an empty one.
    ExtraTable extratable;
    for (int k = 0; k < extrabuffercount; ++k)
        std::memcpy(extratable.data() + 2 * k, emptyextra, 2);
    out_->write(extratable.data(), extratable.size());
    out_->write(addresstable_.data(), addresstable_.size());
    return true;
}

void SongFileWriter::emptyupto(int slot)
{
    for (int entry = nextslot_ * trackcount + 1; entry <= slot * trackcount; ++entry)
        sngformat::putword(addresstable_.data() + 2 * entry, address_);
}

bool SongFileWriter::add(int slot, SongImage& song)
{
    if (failed_ || !out_)
        return false;
    emptyupto(slot);
    song.fillrecord(records_[slot]);
    song.writetracks(*out_, addresstable_, slot * trackcount, address_, messages_);
    nextslot_ = slot + 1;
    if (!out_->ok()) {
        output_.abandon();
        return cannotwrite(out_->error());
    }
    return true;
}

bool SongFileWriter::commit()
{
    if (failed_ || !out_)
        return false;
    if (messages_.nomemory()) {
        // Reported already: some part of a song is missing.
        output_.abandon();
        failed_ = true;
        return false;
    }
    // The songs after the last one and the extra buffers, being empty, end
    // where the last song ends.
    emptyupto(songcount);
    for (int entry = songcount * trackcount + 1; entry < addresscount; ++entry)
        sngformat::putword(addresstable_.data() + 2 * entry, address_);

    out_->seek(recordsoffset);
    for (const SongRecord& r : records_)
        out_->write(r.data(), r.size());
    out_->seek(addresstableoffset);
    out_->write(addresstable_.data(), addresstable_.size());
    if (!out_->ok()) {
        output_.abandon();
        return cannotwrite(out_->error());
    }
    if (tostdout_) {
        errno = 0;
        if (std::fwrite(memory_.data(), 1, memory_.size(), stdout) != memory_.size() || std::fflush(stdout) != 0)
            return cannotwrite(errno ? errno : EIO);
        return true;
    }
    if (output_.direct()) {
        SongStream direct(output_.stream());
        if (!direct.write(memory_.data(), memory_.size())) {
            output_.abandon();
            return cannotwrite(direct.error());
        }
    }
    if (!output_.commit())
        return cannotwrite(output_.error());
    return true;
}

bool writesongfile(SongImage& song, const char* sngfile, Messages& messages)
{
    if (song.hasunstoredmeasures())
        messages.warning(toolongtext());
    std::uint64_t length = song.tracklength();
    if (length > maxtrackdata) {
        messages.error(toolargetext(length));
        return false;
    }
    SongFileWriter writer(messages);
    return writer.open(sngfile) && writer.add(0, song) && writer.commit();
}

} // namespace sngconv
