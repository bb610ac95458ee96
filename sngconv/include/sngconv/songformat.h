// The song file's layout as the converter names it; every fact is
// sngformat's (sngformat/layout.h, sngformat/record.h).
#pragma once

#include "sngformat/layout.h"
#include "sngformat/record.h"

namespace sngconv {

using sngformat::addresscount;
using sngformat::addresstableoffset;
using sngformat::baseaddress;
using sngformat::channelcount;
using sngformat::channelrecordsize;
using sngformat::emptyextra;
using sngformat::extrabuffercount;
using sngformat::extratableoffset;
using sngformat::headersize;
using sngformat::maxtrackdata;
using sngformat::namelength;
using sngformat::recordchannels;
using sngformat::recordname;
using sngformat::recordsize;
using sngformat::recordsoffset;
using sngformat::recordtempo;
using sngformat::songcount;
using sngformat::songwidetrack;
using sngformat::trackcount;
using sngformat::trackdataoffset;

using sngformat::AddressTable;
using sngformat::ExtraTable;
using sngformat::SongHeader;
using sngformat::SongRecord;

using sngformat::recordtemplate;
using sngformat::songheader;

} // namespace sngconv
