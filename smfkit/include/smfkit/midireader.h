// MidiReader: reads a Standard MIDI File and reports what it finds through
// virtual callbacks.
//
// read() finds the "MThd" header chunk (up to about a thousand foreign bytes
// in front of it are skipped), then reads the announced number of "MTrk"
// track chunks one after the other, each completely. Chunks of other types
// found where a track is expected are skipped. For every event the reader
// reads its delta time, advances time_ (units, ticks of the file's division)
// and ms_ (milliseconds at the tempo in force) and parses the event into one
// callback. An application derives from MidiReader and overrides the
// callbacks it needs; every default does nothing unless noted.
//
// During a callback time_, ms_ and track_ hold the time and the track
// (counting from 1) of the event being reported; during deltatime() they
// still hold those of the previous event. Data pointers point into the
// reader's window and are valid only until the callback returns; text is not
// zero-terminated. Data that do not fit in the window go to the *file
// callbacks instead, with the stream, the file position of the first data
// byte and the length; such a callback may seek and read the stream.
//
// Errors (reading stops, read() returns 0): "missing midi header MThd",
// "illegal midi header", "invalid midi version", "missing midi track MTrk",
// "unexpected end of file", "illegal midi command %02X", "unexpected command
// byte %02X", "end of sysex not found". Warnings (reading goes on): "wrong
// midi type", "invalid note value used", "invalid note velocity used",
// "invalid control value used", "invalid program used", "%ld bytes garbage
// at end of track %d", "midi event larger than internal bufsize ignored",
// "Unrealistic large pause found".
//
// A reader is meant to be read once.
#pragma once

#include <cstdint>
#include <cstdio>

#include "smfkit/midifile.h"

namespace smfkit {

// Bits of MidiReader::options_.
namespace option {
constexpr std::uint16_t allcontrols = 0x0001;      // every control change goes to control()
constexpr std::uint16_t skipevents = 0x0002;       // track chunks are walked, their events not parsed
constexpr std::uint16_t untypedmeta = 0x0004;      // meta events other than end of track go to meta()/metafile()
constexpr std::uint16_t nosysexmatch = 0x0008;     // system exclusive is not compared with the known messages
constexpr std::uint16_t rawnotes = 0x0010;         // note on/off go to rawevent()
constexpr std::uint16_t rawpolypressure = 0x0020;  // polyphonic key pressure goes to rawevent()
constexpr std::uint16_t rawcontrol = 0x0040;       // control change goes to rawevent()
constexpr std::uint16_t rawprogram = 0x0080;       // program change goes to rawevent()
constexpr std::uint16_t rawchannelpressure = 0x0100; // channel pressure goes to rawevent()
constexpr std::uint16_t rawpitchbend = 0x0200;     // pitch bend goes to rawevent()
constexpr std::uint16_t rawsystem = 0x0400;        // system common, real-time and meta go to rawevent()/rawfileevent()
} // namespace option

// The tempo of a file until its first tempo event, in microseconds per beat
// (120 beats per minute), as the standard has it.
constexpr std::uint32_t defaultmsperbeat = 500000;

// A delta time of this many units (2^24) or more is taken for a damaged
// number rather than a pause: largepause().
constexpr std::uint32_t largedelta = 0x1000000;

class MidiReader : public MidiFile {
public:
    // Opens the file like MidiFile (mode 1 shows a small file in one view).
    // options_ is 0; derived constructors set the bits they want.
    MidiReader(const char* filename, std::FILE* file = nullptr, int mode = modewindow);
    // Reads the bytes of `image` (borrowed); there is no stream, so the
    // *file callbacks get a null stream.
    explicit MidiReader(const FileImage& image, int mode = modewindow, const char* filename = nullptr);
    ~MidiReader() override = default;

    // ---- Reading -------------------------------------------------------
    // Reads the whole file: 1 on success, 0 on failure.
    virtual int read();
    // Finds and checks the header chunk and calls header(); 1 or 0.
    virtual int readheader();
    // Reads the track chunk at pos_ as track number `track`; 1 or 0.
    virtual int readtrack(int track);
    // Parses one event at pos_ (just after its delta time) in a track whose
    // data end at `trackend`. Returns the bytes the event occupied; 0 means
    // failure.
    virtual std::int32_t readevent(std::int32_t trackend);
    // n bytes at pos_ without consuming them, or null.
    const unsigned char* peek(std::uint32_t n) { return getbuffer(pos_, n); }

    // ---- Callbacks -----------------------------------------------------
    virtual void header(int format, int ntracks, int unitsperbeat);
    virtual void trackstart(int track, std::int32_t length, int channel); // channel: 0..15, -1 none, -2 several
    virtual void trackend(int track);
    virtual void deltatime(std::int32_t units);
    virtual void rawevent(int status, int length, const unsigned char* data);
    virtual void rawfileevent(int status, std::FILE* file, std::int32_t offset, std::int32_t length);
    virtual void meta(int type, int length, const unsigned char* data);
    virtual void metafile(int type, std::FILE* file, std::int32_t offset, std::int32_t length);
    virtual void text(int type, int length, const char* name, const unsigned char* data); // name null for types 8..15
    virtual void endoftrack();
    virtual void channelprefix(int channel);
    virtual void port(int port);
    virtual void sequencenumber(int number);
    virtual void smpteoffset(int rate, int hours, int minutes, int seconds, int frames, int subframes);
    virtual void timesignature(int numerator, int denominator, int clocks, int notated32); // denominator 4 for a quarter; 0 when unrepresentable
    virtual void tempo(std::int32_t msperbeat); // microseconds per beat; msperbeat_ already holds it
    virtual void keysignature(int sharps, int minor);
    virtual void program(int channel, int program);
    virtual void control(int channel, int controller, int value);
    // Named controllers; each default forwards to control() with its number.
    virtual void bankselect(int channel, int value);     // 0
    virtual void modulation(int channel, int value);     // 1
    virtual void breath(int channel, int value);         // 2
    virtual void foot(int channel, int value);           // 4
    virtual void portamentotime(int channel, int value); // 5
    virtual void dataentry(int channel, int value);      // 6
    virtual void volume(int channel, int value);         // 7
    virtual void pan(int channel, int value);            // 10
    virtual void expression(int channel, int value);     // 11
    virtual void bankselectlsb(int channel, int value);  // 32
    virtual void sustain(int channel, int value);        // 64
    virtual void reverb(int channel, int value);         // 91
    virtual void chorus(int channel, int value);         // 93
    virtual void dataincrement(int channel, int value);  // 96
    virtual void datadecrement(int channel, int value);  // 97
    virtual void rpnlsb(int channel, int value);         // 100
    virtual void rpnmsb(int channel, int value);         // 101
    // Controller 101 followed at once by 100 = 0 and 6 = value on the same
    // channel. The default replays rpnmsb(0), deltatime(0), rpnlsb(0),
    // deltatime(0), dataentry(value).
    virtual void pitchbendrange(int channel, int value);
    virtual void noteon(int channel, int key, int velocity);  // velocity above 0
    virtual void noteoff(int channel, int key, int velocity); // also note on with velocity 0
    virtual void pitchbend(int channel, int value);           // 0..16383, 8192 the centre
    virtual void polyaftertouch(int channel, int key, int pressure);
    virtual void aftertouch(int channel, int pressure);
    virtual void songposition(int position);
    virtual void songselect(unsigned char song);
    virtual void tunerequest();
    virtual void timingclock();
    virtual void start();
    virtual void continueplay();
    virtual void stop();
    virtual void activesensing();
    virtual void sysex(int length, const unsigned char* data); // data after F0 (or the length), F7 included
    virtual void sysexfile(std::FILE* file, std::int32_t offset, std::int32_t length);
    virtual void xgsystemon(); // 43 1n 4C 00 00 7E 00 F7
    virtual void gmsystemon(); // 7E 7F 09 01 F7
    virtual void gsreset();    // 41 1n 42 12 40 00 7F 00 41 F7
    virtual void gsexit();     // 41 1n 42 12 40 00 7F 7F 42 F7
    virtual void endoffile();  // once, when the whole file was read successfully
    // A delta time of 16,777,216 units or more, a pause judged longer than
    // an hour, or a delta that would take the track's time past 2^32 - 1
    // units (where it would wrap to the start of the song). Default:
    // warning("Unrealistic large pause found"). The caller stops the track
    // (or the merged reading) whatever the override does.
    virtual void largepause(std::int32_t units);
    virtual void progress(int percent);

    // ---- Byte-level reading at pos_ --------------------------------------
    // All of them advance pos_ by what they consume. readbytes is the one
    // place that reports a read that cannot be delivered.
    const unsigned char* readbytes(std::uint32_t n)
    {
        if (const unsigned char* p = peek(n)) {
            pos_ += static_cast<std::int32_t>(n);
            return p;
        }
        return cannotread(n);
    }
    int readbyte()                // 0..255, or -1
    {
        const unsigned char* p = readbytes(1);
        return p ? *p : -1;
    }
    std::uint16_t readword();     // big-endian, 0 on failure
    std::uint32_t read24();       // big-endian, 0 on failure
    std::uint32_t readlong();     // big-endian, 0 on failure
    std::uint32_t readvarlen();   // at most 4 bytes, so at most 0x0FFFFFFF
    int skipbytes(std::int32_t n); // 1 when n >= 0 and pos_ + n lies in the file
    void setpos(std::int32_t pos); // negative positions are ignored
    std::int32_t findheader();    // position of "MThd" (pos_ is set there), or -1
    // The channel of the track data at pos_: 0..15, -1 none, -2 several. A
    // look-ahead over at most one window: prints nothing, moves nothing.
    int scanchannel(std::int32_t length);
    // Adds `units` at the current tempo to a millisecond count and its
    // remainder, exactly. A pause of more than about an hour (or of 2^24
    // units or more) calls largepause() and sets stoptrack_.
    void addtime(std::uint32_t units, std::int32_t& ms, std::uint32_t& fraction);
    void setchannel(int channel) { trackchannel_ = static_cast<std::int16_t>(channel); }

    // ---- Accessors ---------------------------------------------------------
    std::uint16_t getoptions() const { return options_; }
    int getformat() const { return format_; }
    int getntracks() const { return ntracks_; }
    int getunitsperbeat() const { return unitsperbeat_; }
    int gettrack() const { return track_; }
    std::int32_t gettime() const { return time_; }
    std::int32_t getms() const { return ms_; }
    std::int32_t getmsperbeat() const { return msperbeat_; }
    std::int32_t getpos() const { return pos_; }
    bool geteof() const { return eof_; }
    bool getstoptrack() const { return stoptrack_; }

protected:
    // Where the data of the chunk whose length field was just read end:
    // chunkstart_ plus the length taken unsigned (limited to the largest
    // position), so a length near 2^32 runs to the end of the file instead
    // of ending before its start.
    std::int32_t chunkend() const;
    // Whether a track's time, 32 bits of units, cannot take `delta` more:
    // such an event would come out at the start of the song.
    static bool timewraps(std::uint32_t time, std::uint32_t delta) { return delta > UINT32_MAX - time; }
    // Positions can be moved beyond the file by declared lengths; this keeps
    // them in range of the position type.
    static std::int32_t clamppos(std::int64_t pos);

    std::uint16_t options_ = 0;       // option bits (namespace option)
    std::int16_t format_ = 0;         // SMF format from the header (0, 1 or 2)
    std::int16_t ntracks_ = 0;        // track chunks announced by the header
    std::int16_t unitsperbeat_ = 0;   // division word: units (ticks) per beat
    std::int16_t track_ = 0;          // track being read, counting from 1
    std::int16_t trackchannel_ = -1;  // channel pre-scan of the current track
    std::int32_t time_ = 0;           // time of the current event in units
    std::int32_t ms_ = 0;             // the same time in whole milliseconds
    std::uint32_t msfraction_ = 0;    // remainder of ms_ in 1/msdivisor_ ms
    std::int32_t msdivisor_ = 0;      // unitsperbeat_ * 1000
    std::int32_t msperbeat_ = 0;      // current tempo, microseconds per beat
    std::int16_t percent_ = -1;       // last progress percentage reported (-1: none yet)
    std::int16_t runningstatus_ = -1; // running status byte, -1 none
    std::int32_t chunklength_ = 0;    // length field of the current chunk
    bool stoptrack_ = false;          // stop reading the current track
    bool eof_ = false;                // reading failed or hit the end: nothing more is parsed
    std::int32_t chunkstart_ = 0;     // header: its "MThd"; track: its first data byte
    std::int32_t eventstart_ = 0;     // where the current event (after its delta time) begins
    std::int32_t pos_ = 0;            // current read position
    std::uint8_t varlenbytes_ = 0;    // bytes of the last variable-length number

private:
    // What readbytes says when the bytes cannot be delivered; returns null.
    const unsigned char* cannotread(std::uint32_t n);
    std::uint32_t readvarlenbytewise();
    // Reports "unexpected end of file" and stops the reading.
    void fileended();
    std::int32_t channelmessage(int status);
    std::int32_t systemmessage(int status, std::int32_t trackend);
    std::int32_t sysexevent(std::int32_t trackend);
    std::int32_t metaevent(std::int32_t trackend);
    void controlchange(int channel, int status, int controller, int value);
    bool metadispatch(int type, std::uint32_t length, std::int32_t trackend);
    std::uint32_t sysexlength(std::int32_t limit);
    void sysexdispatch(int length, const unsigned char* data);
    std::int32_t eventsize() const;
};

} // namespace smfkit
