#include "smfkit/mergereader.h"

#include <algorithm>
#include <new>

namespace smfkit {

namespace {

// Puts `k` into the heap of the tracks' next keys (the smallest on top),
// rising from the hole at `at` past every parent that is larger.
inline void rise(std::uint64_t* heap, std::size_t at, std::uint64_t k)
{
    while (at > 0) {
        const std::size_t parent = (at - 1) / 2;
        if (heap[parent] <= k)
            break;
        heap[at] = heap[parent];
        at = parent;
    }
    heap[at] = k;
}

} // namespace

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
        next_.reserve(n);
    } catch (const std::bad_alloc&) {
        tracks_.clear();
        next_.clear();
        ntracks_ = 0;
    }
}

void MidiMergeReader::queue(std::uint64_t k)
{
    next_.push_back(k); // within the capacity reserved for every track
    rise(next_.data(), next_.size() - 1, k);
}

void MidiMergeReader::requeue(std::uint64_t k)
{
    // The hole at the top goes down the smaller children to a leaf, and the
    // key rises from there to its place: a new time is mostly later than
    // most of the others, so that rise is short.
    const std::size_t n = next_.size();
    std::uint64_t* heap = next_.data();
    std::size_t at = 0;
    for (std::size_t child = 1; child < n; child = 2 * at + 1) {
        if (child + 1 < n && heap[child + 1] < heap[child])
            ++child;
        heap[at] = heap[child];
        at = child;
    }
    rise(heap, at, k);
}

void MidiMergeReader::dropfirst()
{
    const std::uint64_t last = next_.back();
    next_.pop_back();
    if (!next_.empty())
        requeue(last);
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
    next_.clear();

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
    for (int i = 0; i < found; ++i)
        if (!tracks_[i].done)
            queue(key(tracks_[i].time, i));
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
    time_ = 0;
    return 1;
}

int MidiMergeReader::mergestep()
{
    if (next_.empty())
        return 0;
    const std::uint32_t t = std::uint32_t(next_.front() >> 32);

    // The tempo in force before any event of this step applies to the advance.
    const std::uint32_t advance = t - static_cast<std::uint32_t>(time_);
    deltatime(static_cast<std::int32_t>(advance));
    addtime(advance, ms_, msfraction_);

    // The tracks due at t, in index order, each with all its events due then.
    while (!next_.empty() && std::uint32_t(next_.front() >> 32) == t) {
        const std::int32_t i = std::int32_t(next_.front() & 0xFFFFFFFF);
        TrackState& track = tracks_[i];
        for (;;) {
            const std::uint32_t longest = static_cast<std::uint32_t>(longestlength_);
            if (i == longesttrack_ && longest > 0) {
                const std::int64_t begin = static_cast<std::int64_t>(track.end) - longest;
                const std::int64_t done = (static_cast<std::int64_t>(track.pos) - begin) * 100 / longest;
                const int percentage = static_cast<int>(std::clamp<std::int64_t>(done, 0, 100));
                if (percentage > percent_) {
                    percent_ = static_cast<std::int16_t>(percentage);
                    progress(percentage);
                }
            }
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
                dropfirst();
                break;
            }
            track.status = runningstatus_;
            const std::uint32_t delta = readvarlen();
            if (eof_)
                return 0;
            if (timewraps(track.time, delta)) {
                largepause(static_cast<std::int32_t>(delta));
                track.done = true;
                dropfirst();
                break;
            }
            track.time += delta;
            if (delta >= largedelta)
                largepause(static_cast<std::int32_t>(delta)); // a warning only; the merged time decides
            track.pos = pos_;
            if (track.time != t) {
                requeue(key(track.time, i));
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
