// The pieces of readsong(), one per part of the file. Each checks what it
// decodes and reports every fault to `problems`.
#pragma once

#include "byteview.h"
#include "problems.h"
#include "sngdump/song.h"
#include "sngformat/layout.h"
#include "sngformat/record.h"

namespace sngdump {

// The places of the file's parts and of a record's fields.
using sngformat::addressoffset;
using sngformat::addresstableoffset;
using sngformat::baseaddress;
using sngformat::channelconstants;
using sngformat::channelcount;
using sngformat::channelrecordsize;
using sngformat::emptyextra;
using sngformat::extrabuffercount;
using sngformat::extratableoffset;
using sngformat::headersize;
using sngformat::maxfilesize;
using sngformat::namelength;
using sngformat::recordchannels;
using sngformat::recordname;
using sngformat::recordsize;
using sngformat::recordsoffset;
using sngformat::recordtemplate;
using sngformat::recordtempo;
using sngformat::songheader;
using sngformat::trackdataoffset;
using sngformat::word;

// The 16-byte header: "KORG9", 1, 1, nine zeros.
void readheader(const ByteView& file, Problems& problems);

// The ten song records: each song's settings. Song 0's record is a written
// one; every other record is either the template or a written one.
void readrecords(const ByteView& file, std::array<SongSlot, songcount>& songs, Problems& problems);

// The extra table and the address table, and from them the songs that
// hold data.
void readtables(const ByteView& file, Song& song, Problems& problems);

// The tracks of every song, each where the address table places it.
void readtracks(const ByteView& file, Song& song, Problems& problems);

// "track 3" for song 0's, "song 2, track 3" for another song's: how
// messages name a track.
std::string trackname(const Track& track);

// One track's measures and events, from track.offset up to `limit`, the end
// of the bytes that the address table gives it (or of the file, when the
// table gives it none that make sense; then `bounded` is false).
void readtrack(const ByteView& file, Track& track, std::size_t limit, bool bounded, Problems& problems);

// The problems of a song's time line (see timeline.h), without keeping its
// events.
std::vector<Problem> songtimeproblems(const SongSlot& song);

// One event inside a measure (any kind but measure header and end record).
// `where` names the track and measure for the messages.
Event decodeevent(const std::uint8_t* bytes, std::size_t offset, int track, const std::string& where,
                  Problems& problems);

} // namespace sngdump
