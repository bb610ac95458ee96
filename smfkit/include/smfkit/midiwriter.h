// MidiWriter: writes a Standard MIDI File through MidiFile's write mode.
//
//   platform::ReplacingFile out;                 // or a file name
//   out.open("song.mid");
//   smfkit::MidiWriter w(nullptr, out.stream());
//   w.header(1, 96);                             // format 1, 96 units per beat
//   w.starttrack();
//   w.trackname(0, "Piano");
//   w.noteon(0, 0, 60, 100);                     // times in units since the track's start
//   w.noteoff(96, 0, 60);
//   w.endtrack();
//   if (!w.finish()) ...                         // something could not be written
//
// Times are absolute, in units (ticks of the division) since the start of
// the track; the writer turns them into delta times. Within a track they
// must not go back. The header's track count is the number of tracks
// written: finish() puts it in place, and each track's chunk length once
// the track ends. With running status on, a channel message whose status
// byte equals the one before it in the track is written without it (a meta
// event or system exclusive cancels running status, as readers expect).
//
// Every operation returns 1 when the event was written and 0 when it was
// refused, writing nothing: no header yet or no track open, a time before
// the previous event's or a delta time beyond the largest variable-length
// quantity (0x0FFFFFFF), a channel above 15, a data byte above 127, and the
// other limits named below. A failed write of the file itself is reported
// through error() as "write error (maybe disk full)" (MidiFile) and makes
// finish() return 0; the writer goes on as if nothing had happened so that
// the caller sees one result at the end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "smfkit/midifile.h"
#include "smfkit/metatypes.h"

namespace smfkit {

// The largest value a variable-length quantity can hold (four bytes).
constexpr std::uint32_t maxvarlen = 0x0FFFFFFF;

// Writes `value` as a variable-length quantity (seven bits a byte, the
// highest first, bit 7 set on all but the last) into out[0..3]. Returns the
// number of bytes, 1 to 4, or 0 for a value above maxvarlen.
int encodevarlen(std::uint32_t value, std::uint8_t out[4]);

class MidiWriter : public MidiFile {
public:
    // Creates `filename` ("wb") or, when `file` is given, writes to that
    // stream from its position 0 and leaves it open. isopen() tells whether
    // there is a stream.
    explicit MidiWriter(const char* filename, std::FILE* file = nullptr);
    // Finishes the file (finish()) if that has not been done.
    ~MidiWriter() override;

    // With running status on (off by default), repeated status bytes of
    // channel messages are left out.
    void setrunningstatus(bool on) { runningstatus_ = on; }

    // The header chunk: format 0, 1 or 2, and the division word as stored
    // (units per beat 1..32767, or an SMPTE division with its high bit set).
    // Once, before the first track; the track count follows at finish().
    int header(int format, std::uint16_t division);
    // Opens a new track chunk (one only in format 0). An open track is
    // ended first.
    int starttrack();
    // Writes the end-of-track event at `time`, or at the last event's time
    // when that is later, and puts the chunk's length in place.
    int endtrack(std::uint32_t time = 0);
    // Ends an open track, writes the track count into the header and
    // flushes. Returns 1 when the file was written whole: a header, and no
    // write failed. Later calls only repeat the result.
    int finish();

    // ---- Channel messages (channel 0..15, data 0..127) ------------------
    int noteon(std::uint32_t time, int channel, int key, int velocity);
    int noteoff(std::uint32_t time, int channel, int key, int velocity = 0);
    int polyaftertouch(std::uint32_t time, int channel, int key, int pressure);
    int control(std::uint32_t time, int channel, int controller, int value);
    int program(std::uint32_t time, int channel, int program);
    int aftertouch(std::uint32_t time, int channel, int pressure);
    int pitchbend(std::uint32_t time, int channel, int value); // 0..16383, 8192 the centre

    // ---- Meta events ------------------------------------------------------
    // Any meta event but end of track (0x2F, which endtrack() writes):
    // type 0..127, up to maxvarlen data bytes.
    int meta(std::uint32_t time, int type, const std::uint8_t* data, std::uint32_t length);
    // A text meta event (types 1..15: 1 text, 2 copyright, 3 track name,
    // 4 instrument, 5 lyric, 6 marker, 7 cue point), bytes as given.
    int text(std::uint32_t time, int type, const std::string& text);
    int trackname(std::uint32_t time, const std::string& name) { return text(time, metatype::trackname, name); }
    // Microseconds per beat, 1..0xFFFFFF.
    int tempo(std::uint32_t time, std::uint32_t usperbeat);
    // numerator 1..255; denominator a power of two (4 for quarters);
    // MIDI clocks per metronome click and 32nds per quarter note 0..255.
    int timesignature(std::uint32_t time, int numerator, int denominator, int clocks = 24, int notated32 = 8);
    // sharps -7..7 (negative: flats), minor 0 or 1.
    int keysignature(std::uint32_t time, int sharps, int minor);

    // ---- System exclusive ---------------------------------------------------
    // F0, the length, then `data`: the message after its F0, normally
    // ending in F7.
    int sysex(std::uint32_t time, const std::uint8_t* data, std::uint32_t length);
    // F7, the length, then `data`: the continuation of a message sent in
    // packets, or bytes sent as they are.
    int sysexescape(std::uint32_t time, const std::uint8_t* data, std::uint32_t length);

private:
    // The delta time in front of an event at `time`, or false (and the
    // operation refused) when time goes back or the delta is too large.
    bool delta(std::uint32_t time, std::uint8_t out[4], int& n);
    int channelmessage(std::uint32_t time, int status, int channel, int data1, int data2, int length);
    // An event of the open track: delta, lead bytes (status and type), the
    // length of `data` as a variable-length quantity when `withlength`, and
    // the data.
    // F0 or F7, then the length and the data.
    int systemexclusive(std::uint32_t time, std::uint8_t status, const std::uint8_t* data, std::uint32_t length);
    int event(std::uint32_t time, const std::uint8_t* lead, int leadlength, bool withlength,
                      const std::uint8_t* data, std::uint32_t length);
    void put(const std::uint8_t* bytes, std::uint32_t n);
    void putat(std::int32_t pos, std::uint32_t value, int bytes);

    bool runningstatus_ = false;
    bool headerdone_ = false;
    bool finished_ = false;
    bool intrack_ = false;
    bool lost_ = false;            // a piece of the file could not be placed in the window
    int format_ = 0;
    int tracks_ = 0;               // tracks started
    std::int32_t pos_ = 0;         // where the next byte goes
    std::int32_t lengthat_ = 0;    // the open track's length field
    std::uint32_t lasttime_ = 0;   // the open track's last event time
    int status_ = -1;              // the open track's running status, -1 none
};

} // namespace smfkit
