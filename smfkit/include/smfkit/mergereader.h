// MidiMergeReader: all tracks of a file as one stream of events in time
// order, as a sequencer would play them.
//
// The constructor opens the file and reads its header at once, quietly (a
// derived class's overrides are not active during construction, so nothing
// could reach them). read() runs
//
//   mergestart()   reads the header again, reporting its problems through
//                  error() and warning() (header() fires here for derived
//                  classes), walks the track chunks and reads each track's
//                  first delta time;
//   mergestep()    until no track is left: delivers every event due at the
//                  earliest pending time, track by track in index order,
//                  after one deltatime() with the advance of the merged time;
//   mergeend()     progress(100) and endoffile().
//
// time_ is the merged time since the start of the song, ms_ follows it at the
// tempo in force, track_ is the track (from 1) whose event is delivered. Each
// track keeps its own running status. If the file holds fewer track chunks
// than the header announces, the error is printed and the reading goes on
// with the tracks found.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "smfkit/midireader.h"
#include "smfkit/trackqueue.h"

namespace smfkit {

class MidiMergeReader : public MidiReader {
public:
    MidiMergeReader(const char* filename, std::FILE* file = nullptr, int mode = modewindow);
    // Reads the bytes of `image` (borrowed), without a stream.
    explicit MidiMergeReader(const FileImage& image, int mode = modewindow, const char* filename = nullptr);
    ~MidiMergeReader() override = default;

    int read() override;
    // 1 when the tracks are set up, 0 on failure (no usable header or track list).
    virtual int mergestart();
    // 1 while events were delivered, 0 when no track is left or on failure.
    virtual int mergestep();
    // Returns 1.
    virtual int mergeend();

private:
    void setup();
    // The progress percentage of the longest track at its position `pos`,
    // reported when it has risen; the position at which it next rises is
    // kept, so that most events cost one comparison.
    void followprogress(std::int32_t pos);

protected:
    // The reading state of one track chunk.
    struct TrackState {
        std::int32_t pos = 0;     // position of the track's next event, just after its delta time
        std::int32_t end = 0;     // where the track chunk's data end
        std::uint32_t time = 0;   // absolute time in units of the track's next event
        std::int16_t status = -1; // running status between the track's events, -1 none
        bool done = false;        // the track has no more events
    };
    // One element per track; element i belongs to track i + 1. Empty when the
    // header was not readable or announced no tracks.
    std::vector<TrackState> tracks_;
    // The tracks not done: each track's turn costs the logarithm of the
    // number of tracks, not a pass over all of them.
    TrackQueue next_;
    std::int16_t longesttrack_ = 0;         // index of the longest track chunk (progress follows it)
    std::int32_t longestlength_ = 0;        // that chunk's length
    std::int64_t nextprogress_ = 0;         // the longest track's position where the percentage next rises
    bool headerok_ = false;                 // the constructor could read the header
};

} // namespace smfkit
