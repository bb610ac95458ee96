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

protected:
    // One element per track; element i belongs to track i + 1. Empty when the
    // header was not readable or announced no tracks.
    std::vector<std::int32_t> trackpos_;    // position of the track's next event, just after its delta time
    std::vector<std::int32_t> trackend_;    // where the track chunk's data end
    std::vector<std::uint32_t> tracktime_;  // absolute time in units of the track's next event
    std::vector<std::uint8_t> trackdone_;   // the track has no more events
    std::vector<std::int16_t> trackstatus_; // running status between the track's events, -1 none
    std::int16_t longesttrack_ = 0;         // index of the longest track chunk (progress follows it)
    std::int32_t longestlength_ = 0;        // that chunk's length
    bool headerok_ = false;                 // the constructor could read the header
};

} // namespace smfkit
