#include "sngconv/songfile.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/fileio.h"
#include "platform/program.h"
#include "platform/terminal.h"

namespace sngconv {

std::string toolargetext(std::uint64_t length)
{
    return "song too large for the song file (" + std::to_string(length) + " bytes of track data, at most " +
           std::to_string(sngformat::maxtrackdata) + ")";
}

std::string toolongtext(const std::string& rest)
{
    return "song is longer than 256 measures; " + rest;
}

SongFileWriter::SongFileWriter(messages::Messages& messages, const char* sngfile, std::vector<std::uint8_t>* bytes,
                               platform::Sync sync)
    : messages_(messages), sngfile_(sngfile), bytes_(bytes), sync_(sync)
{
    for (sngformat::SongRecord& r : records_)
        r = sngformat::recordtemplate();
    for (int k = 0; k < sngformat::addresscount; ++k)
        sngformat::putword(addresstable_.data() + 2 * k, sngformat::baseaddress);
}

bool SongFileWriter::cannotwrite(int error)
{
    failed_ = true;
    output_.abandon();
    if (error == ENOMEM)
        messages_.outofmemory(); // such as a measure that could not be read back
    else
        messages_.error(std::string("cannot write ") + sngfile_ + ": " + platform::errortext(error));
    return false;
}

// Whether the target can take the file; only a device or a pipe is opened
// now, as that creates nothing.
bool SongFileWriter::opentarget()
{
    opened_ = true;
    if (!sngfile_)
        return true;
    tostdout_ = platform::isstandardstream(sngfile_);
    if (tostdout_) {
        sngfile_ = "standard output";
        // A song file is no text for a person: as other programs that write
        // binary data do, a terminal is refused.
        if (platform::isterminal(stdout)) {
            failed_ = true;
            messages_.error(std::string("cannot write ") + sngfile_ + ": it is a terminal (redirect it to a file or a pipe)");
            return false;
        }
        return true;
    }
    return output_.prepare(sngfile_) || cannotwrite(output_.error());
}

void SongFileWriter::emptyupto(int slot)
{
    for (int entry = nextslot_ * sngformat::trackcount + 1; entry <= slot * sngformat::trackcount; ++entry)
        sngformat::putword(addresstable_.data() + 2 * entry, address_);
}

bool SongFileWriter::add(int slot, SongImage& song)
{
    const std::uint64_t length = song.tracklength();
    total_ += length;
    if (total_ > sngformat::maxtrackdata)
        stopped_ = true;
    if (failed_ || stopped_)
        return false;
    if (!opened_ && !opentarget())
        return false;
    try {
        if (memory_.empty())
            memory_.resize(sngformat::trackdataoffset);
        memory_.reserve(memory_.size() + static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        return cannotwrite(ENOMEM);
    }
    emptyupto(slot);
    song.fillrecord(records_[slot]);
    SongStream out(memory_);
    song.writetracks(out, addresstable_, slot * sngformat::trackcount, address_, messages_);
    nextslot_ = slot + 1;
    if (!out.ok())
        return cannotwrite(out.error());
    return true;
}

bool SongFileWriter::commit()
{
    if (total_ > sngformat::maxtrackdata) {
        messages_.error(toolargetext(total_));
        return false;
    }
    if (failed_ || stopped_)
        return false;
    if (messages_.nomemory()) {
        // Reported already: some part of a song is missing.
        failed_ = true;
        return false;
    }
    if (!opened_ && !opentarget())
        return false;
    try {
        if (memory_.empty())
            memory_.resize(sngformat::trackdataoffset);
    } catch (const std::bad_alloc&) {
        return cannotwrite(ENOMEM);
    }
    // The songs after the last one and the extra buffers, being empty, end
    // where the last song ends.
    emptyupto(sngformat::songcount);
    for (int entry = sngformat::songcount * sngformat::trackcount + 1; entry < sngformat::addresscount; ++entry)
        sngformat::putword(addresstable_.data() + 2 * entry, address_);

    // The fixed parts in front of the tracks.
    std::uint8_t* at = memory_.data();
    std::memcpy(at, sngformat::songheader().data(), sngformat::headersize);
    for (const sngformat::SongRecord& r : records_)
        std::memcpy(at + sngformat::recordsoffset + (&r - records_) * sngformat::recordsize, r.data(),
                    sngformat::recordsize);
    // The extra buffers are never filled: each entry is that of an empty one.
    for (int k = 0; k < sngformat::extrabuffercount; ++k)
        std::memcpy(at + sngformat::extratableoffset + 2 * k, sngformat::emptyextra, 2);
    std::memcpy(at + sngformat::addresstableoffset, addresstable_.data(), addresstable_.size());

    if (!sngfile_) {
        if (bytes_)
            bytes_->swap(memory_);
        return true;
    }
    if (tostdout_) {
        errno = 0;
        const int error = std::fwrite(memory_.data(), 1, memory_.size(), stdout) == memory_.size() ? 0
                          : errno                                                               ? errno
                                                                                                : EIO;
        // Flushed through the platform, which then knows the failure told.
        const int flushed = platform::flushstandardoutput();
        if (error || flushed)
            return cannotwrite(error ? error : flushed);
    } else if (!output_.put(memory_.data(), memory_.size(), sync_)) {
        return cannotwrite(output_.error());
    }
    if (bytes_)
        bytes_->swap(memory_);
    return true;
}

} // namespace sngconv
