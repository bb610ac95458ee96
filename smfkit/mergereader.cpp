#include "smfkit/mergereader.h"

#include <algorithm>
#include <new>

namespace smfkit {

MidiMergeReader::MidiMergeReader(const char* filename, std::FILE* file, int mode)
    : MidiReader(filename, file, mode)
{
    setup();
}

MidiMergeReader::MidiMergeReader(const FileImage& image, int mode, const char* filename)
    : MidiReader(image, mode, filename)
{
    setup();
}

void MidiMergeReader::setup()
{
    // The header is read now to size the track arrays, quietly: a derived
    // class's error(), warning() and header() are not active yet, and
    // mergestart() reads the header again and reports through them. So a
    // problem of the header is reported once, by the reader's user.
    quiet_ = true;
    headerok_ = MidiReader::readheader() != 0;
    quiet_ = false;
    if (!headerok_)
        return;
    if (ntracks_ <= 0) {
        ntracks_ = 0; // 32768 or more announced tracks read as none
        return;
    }
    const std::size_t n = static_cast<std::size_t>(ntracks_);
    try {
        tracks_.resize(n);
    } catch (const std::bad_alloc&) {
    }
    if (tracks_.size() != n || !next_.reserve(n)) {
        tracks_.clear();
        ntracks_ = 0;
    }
}

void MidiMergeReader::followprogress(std::int32_t pos)
{
    if (pos < nextprogress_)
        return;
    const std::int64_t longest = static_cast<std::uint32_t>(longestlength_);
    const std::int64_t begin = std::int64_t(tracks_[std::size_t(longesttrack_)].end) - longest;
    const std::int64_t done = (std::int64_t(pos) - begin) * 100 / longest;
    const int percentage = static_cast<int>(std::clamp<std::int64_t>(done, 0, 100));
    if (percentage > percent_) {
        percent_ = static_cast<std::int16_t>(percentage);
        progress(percentage);
    }
    // The first position whose percentage is higher: (p - begin) * 100 >= (percent + 1) * longest.
    nextprogress_ = percent_ >= 100 ? INT64_MAX : begin + ((percent_ + 1) * longest + 99) / 100;
}

int MidiMergeReader::read()
{
    if (!mergestart())
        return 0;
    while (!stoptrack_ && !eof_) {
        if (!mergestep())
            break;
    }
    if (eof_)
        return 0;
    return mergeend();
}

int MidiMergeReader::mergestart()
{
    const std::uint16_t options = options_;
    longesttrack_ = 0;
    if (tracks_.empty()) {
        if (!headerok_) {
            // Report what the quiet read at construction found.
            pos_ = 0;
            eventstart_ = 0;
            readheader();
        }
        return 0;
    }
    stoptrack_ = false;
    pos_ = 0;
    eventstart_ = 0;
    if (!readheader())
        return 0;
    const int count = std::min<int>(ntracks_, static_cast<int>(tracks_.size()));
    std::fill(tracks_.begin(), tracks_.end(), TrackState{});

    // Walk the chunks without parsing events; each track's first delta time
    // tells when its first event is due.
    options_ = option::skipevents;
    longestlength_ = 0;
    int found = 0;
    for (int i = 0; i < count; ++i) {
        track_ = static_cast<std::int16_t>(i + 1);
        if (!readtrack(i + 1))
            break;
        TrackState& track = tracks_[i];
        track.pos = chunkstart_; // the first data byte
        track.end = chunkend();
        if (static_cast<std::uint32_t>(chunklength_) > static_cast<std::uint32_t>(longestlength_)) {
            longestlength_ = chunklength_;
            longesttrack_ = static_cast<std::int16_t>(i);
        }
        if (chunklength_ != 0) {
            pos_ = track.pos;
            std::uint32_t delta = readvarlen();
            if (eof_)
                break; // the chunk is cut by the end of the file
            track.time = delta;
            if (delta >= largedelta)
                largepause(static_cast<std::int32_t>(delta)); // a warning, as for every later delta
            track.pos = pos_;
            pos_ = track.end;
        } else {
            track.done = true;
        }
        found = i + 1;
    }
    options_ = options;
    next_.start(std::size_t(found), [this](std::size_t i) {
        return tracks_[i].done ? TrackQueue::none : TrackQueue::key(tracks_[i].time, std::uint32_t(i));
    });
    if (found < count) {
        // Track chunk `found` is missing or cut (the error has been printed):
        // the reading goes on with the tracks before it, if there are any.
        if (found == 0)
            return 0;
        ntracks_ = static_cast<std::int16_t>(found);
        eof_ = false;
        stoptrack_ = false;
    }
    percent_ = 0;
    // Past every position when there is nothing to follow.
    nextprogress_ = longestlength_ != 0 ? 0 : INT64_MAX;
    time_ = 0;
    return 1;
}

int MidiMergeReader::mergestep()
{
    if (next_.empty())
        return 0;
    const std::uint32_t t = TrackQueue::timeof(next_.first());

    // The tempo in force before any event of this step applies to the advance.
    const std::uint32_t advance = t - static_cast<std::uint32_t>(time_);
    deltatime(static_cast<std::int32_t>(advance));
    addtime(advance, ms_, msfraction_);

    // The tracks due at t, in index order, each with all its events due then.
    while (!next_.empty() && TrackQueue::timeof(next_.first()) == t) {
        const std::int32_t i = std::int32_t(TrackQueue::trackof(next_.first()));
        TrackState& track = tracks_[std::size_t(i)];
        for (;;) {
            if (i == longesttrack_)
                followprogress(track.pos);
            track_ = static_cast<std::int16_t>(i + 1);
            runningstatus_ = track.status;
            pos_ = track.pos;
            time_ = static_cast<std::int32_t>(t);
            if (readevent(track.end) <= 0) {
                eof_ = true;
                return 0;
            }
            if (stoptrack_ || pos_ >= track.end) {
                track.done = true;
                next_.dropfirst();
                break;
            }
            track.status = runningstatus_;
            const std::uint32_t delta = readvarlen();
            if (eof_)
                return 0;
            if (timewraps(track.time, delta)) {
                largepause(static_cast<std::int32_t>(delta));
                track.done = true;
                next_.dropfirst();
                break;
            }
            track.time += delta;
            if (delta >= largedelta)
                largepause(static_cast<std::int32_t>(delta)); // a warning only; the merged time decides
            track.pos = pos_;
            if (track.time != t) {
                next_.replacefirst(TrackQueue::key(track.time, std::uint32_t(i)));
                break;
            }
        }
    }
    return 1;
}

int MidiMergeReader::mergeend()
{
    percent_ = 100;
    progress(100);
    endoffile();
    return 1;
}

} // namespace smfkit
