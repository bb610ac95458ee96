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
        trackpos_.resize(n);
        trackend_.resize(n);
        tracktime_.resize(n);
        trackdone_.resize(n);
        trackstatus_.resize(n);
    } catch (const std::bad_alloc&) {
        trackpos_.clear();
        trackend_.clear();
        tracktime_.clear();
        trackdone_.clear();
        trackstatus_.clear();
        ntracks_ = 0;
    }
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
    if (trackpos_.empty()) {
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
    const int count = std::min<int>(ntracks_, static_cast<int>(trackpos_.size()));
    std::fill(trackpos_.begin(), trackpos_.end(), 0);
    std::fill(trackend_.begin(), trackend_.end(), 0);
    std::fill(tracktime_.begin(), tracktime_.end(), 0u);
    std::fill(trackdone_.begin(), trackdone_.end(), std::uint8_t{0});
    std::fill(trackstatus_.begin(), trackstatus_.end(), std::int16_t{-1});

    // Walk the chunks without parsing events; each track's first delta time
    // tells when its first event is due.
    options_ = option::skipevents;
    longestlength_ = 0;
    int found = 0;
    for (int i = 0; i < count; ++i) {
        track_ = static_cast<std::int16_t>(i + 1);
        if (!readtrack(i + 1))
            break;
        trackpos_[i] = chunkstart_; // the first data byte
        trackend_[i] = chunkend();
        if (static_cast<std::uint32_t>(chunklength_) > static_cast<std::uint32_t>(longestlength_)) {
            longestlength_ = chunklength_;
            longesttrack_ = static_cast<std::int16_t>(i);
        }
        if (chunklength_ != 0) {
            pos_ = trackpos_[i];
            std::uint32_t delta = readvarlen();
            if (eof_)
                break; // the chunk is cut by the end of the file
            tracktime_[i] = delta;
            if (delta >= largedelta)
                largepause(static_cast<std::int32_t>(delta)); // a warning, as for every later delta
            trackpos_[i] = pos_;
            pos_ = trackend_[i];
        } else {
            trackdone_[i] = 1;
        }
        found = i + 1;
    }
    options_ = options;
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
    const int count = std::min<int>(ntracks_, static_cast<int>(trackpos_.size()));
    int first = -1;
    std::uint32_t t = 0;
    for (int i = 0; i < count; ++i) {
        if (!trackdone_[i] && (first < 0 || tracktime_[i] < t)) {
            first = i;
            t = tracktime_[i];
        }
    }
    if (first < 0)
        return 0;

    // The tempo in force before any event of this step applies to the advance.
    const std::uint32_t advance = t - static_cast<std::uint32_t>(time_);
    deltatime(static_cast<std::int32_t>(advance));
    addtime(advance, ms_, msfraction_);

    // Tracks before `first` are done or due later.
    for (int i = first; i < count; ++i) {
        while (!trackdone_[i] && tracktime_[i] == t) {
            const std::uint32_t longest = static_cast<std::uint32_t>(longestlength_);
            if (i == longesttrack_ && longest > 0) {
                const std::int64_t begin = static_cast<std::int64_t>(trackend_[i]) - longest;
                const std::int64_t done = (static_cast<std::int64_t>(trackpos_[i]) - begin) * 100 / longest;
                const int percentage = static_cast<int>(std::clamp<std::int64_t>(done, 0, 100));
                if (percentage > percent_) {
                    percent_ = static_cast<std::int16_t>(percentage);
                    progress(percentage);
                }
            }
            track_ = static_cast<std::int16_t>(i + 1);
            runningstatus_ = trackstatus_[i];
            pos_ = trackpos_[i];
            time_ = static_cast<std::int32_t>(t);
            if (readevent(trackend_[i]) <= 0) {
                eof_ = true;
                return 0;
            }
            if (stoptrack_ || pos_ >= trackend_[i]) {
                trackdone_[i] = 1;
                continue;
            }
            trackstatus_[i] = runningstatus_;
            const std::uint32_t delta = readvarlen();
            if (eof_)
                return 0;
            if (timewraps(tracktime_[i], delta)) {
                largepause(static_cast<std::int32_t>(delta));
                trackdone_[i] = 1;
                continue;
            }
            tracktime_[i] += delta;
            if (delta >= largedelta)
                largepause(static_cast<std::int32_t>(delta)); // a warning only; the merged time decides
            trackpos_[i] = pos_;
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
