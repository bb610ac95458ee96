// A reader that logs every callback with its arguments and the reader's
// time_, ms_ and track_ at that moment, for the smfkit tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "smfkit/mergereader.h"
#include "smfkit/midireader.h"
#include "testsupport/smfbuilder.h"
#include "testsupport/tempdir.h"

namespace smftest {

// Turns a reader's callbacks into short strings, so that a test can compare a whole read with a
// list of expected calls. Recorder derives from the reader class it is given; its overrides format
// their arguments with callof() and hexbytes() and pass the text to add(), which filters it by
// `only` and appends an Entry to the log. Afterwards kept(), calls() and timedcalls() read the log
// and leave out the `quiet` names. Options and `only` must therefore be set before read(), while
// `quiet` counts when the results are fetched. readcalls() runs these steps in order on a
// temporary file.
struct Entry {
    std::string call;  // e.g. "noteon(0,60,64)"
    std::int32_t time; // time_ when it was called
    std::int32_t ms;   // ms_
    int track;         // track_
};

inline std::string hexbytes(const unsigned char* data, int length)
{
    // A null pointer gives "null" and a length of 0 gives an empty string, so the log tells the
    // two apart. The bytes 01 and F7 give "01 F7".
    if (!data)
        return "null";
    std::string s;
    char b[4];
    for (int i = 0; i < length; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", data[i]);
        s += b;
    }
    return s;
}

template <class... Args>
std::string callof(const char* name, Args... args)
{
    std::string s = name;
    s += '(';
    bool first = true;
    // The casts give the braced list a single element type and make character types print as
    // numbers: songselect with the value 5 gives "songselect(5)". The list cannot be empty here,
    // because its type could not be deduced.
    for (long long v : {static_cast<long long>(args)...}) {
        if (!first)
            s += ',';
        s += std::to_string(v);
        first = false;
    }
    return s + ')';
}
// Callbacks without arguments need this overload, as the loop in the template does not compile for
// an empty list; a plain function wins over a template that fits equally well.
inline std::string callof(const char* name) { return std::string(name) + "()"; }

// Logs into `log`; `only` (when not empty) lists the call names to keep.
template <class Base>
class Recorder : public Base {
public:
    // The arguments are copies with deduced types. A null pointer must be given as nullptr, as
    // readcalls() does, since a literal 0 would arrive as an int and no longer convert to a
    // pointer.
    template <class... A>
    explicit Recorder(A... a) : Base(a...) {}

    // kept() and find() hand out pointers to these elements, so those pointers go stale when a
    // later callback makes the vector grow.
    std::vector<Entry> log;
    // Applied by add() as each call comes in: a name missing here is not logged and cannot be
    // recovered later. Errors and warnings get through in any case.
    std::vector<std::string> only;
    // Names of calls left out of calls() (the log keeps everything).
    std::vector<std::string> quiet{"progress"};

    void setoptions(std::uint16_t o) { this->options_ = o; }

    // The entries whose names are not `quiet`, in order.
    std::vector<const Entry*> kept() const
    {
        std::vector<const Entry*> out;
        for (const Entry& e : log) {
            // Text without a parenthesis is taken whole, since substr() accepts npos as a length.
            // An error such as "error: bad" is thus compared in full and does not match a bare
            // name like "error".
            std::string name = e.call.substr(0, e.call.find('('));
            bool skip = false;
            for (const std::string& q : quiet)
                skip = skip || q == name;
            if (!skip)
                out.push_back(&e);
        }
        return out;
    }
    // Their calls without times.
    std::vector<std::string> calls() const
    {
        std::vector<std::string> out;
        for (const Entry* e : kept())
            out.push_back(e->call);
        return out;
    }
    // The same with "@time" (and "/track") after every call.
    std::vector<std::string> timedcalls(bool withtrack = false) const
    {
        std::vector<std::string> out;
        for (const Entry* e : kept())
            out.push_back(e->call + "@" + std::to_string(e->time) + (withtrack ? "/" + std::to_string(e->track) : ""));
        return out;
    }
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. `quiet` has no effect here because the log itself is searched.
        for (const Entry& e : log)
            if (e.call.rfind("error:", 0) == 0 || e.call.rfind("warning:", 0) == 0)
                out.push_back(e.call);
        return out;
    }
    // Needs the full text with arguments, as in "noteon(0,60,64)", and returns the first match, or
    // null when there is none.
    const Entry* find(const std::string& call) const
    {
        for (const Entry& e : log)
            if (e.call == call)
                return &e;
        return nullptr;
    }

    // add() and messages() recognise messages by this prefix, colon included, so the three must
    // change together.
    void error(const char* m) override { add(std::string("error: ") + m); }
    void warning(const char* m) override { add(std::string("warning: ") + m); }

    void header(int f, int n, int u) override { add(callof("header", f, n, u)); }
    void trackstart(int t, std::int32_t l, int c) override { add(callof("trackstart", t, l, c)); }
    void trackend(int t) override { add(callof("trackend", t)); }
    void deltatime(std::int32_t u) override { add(callof("deltatime", u)); }
    // The bytes are turned into text at once, so an entry does not depend on the reader's buffer
    // after the callback returns.
    void rawevent(int s, int l, const unsigned char* d) override
    {
        add(callof("rawevent", s, l) + "[" + hexbytes(d, l) + "]");
    }
    void rawfileevent(int s, std::FILE* f, std::int32_t o, std::int32_t l) override
    {
        // Only offset and length are logged, not the data. The suffix appears when the callback
        // passes a stream other than the reader's own, which makes a comparison with the expected
        // string fail.
        add(callof("rawfileevent", s, o, l) + (f == this->getfile() ? "" : "!stream"));
    }
    void meta(int t, int l, const unsigned char* d) override { add(callof("meta", t, l) + "[" + hexbytes(d, l) + "]"); }
    void metafile(int t, std::FILE* f, std::int32_t o, std::int32_t l) override
    {
        add(callof("metafile", t, o, l) + (f == this->getfile() ? "" : "!stream"));
    }
    void text(int t, int l, const char* name, const unsigned char* d) override
    {
        add(callof("text", t, l) + "[" + (name ? name : "null") + ":" + std::string(d, d + l) + "]");
    }
    void endoftrack() override { add(callof("endoftrack")); }
    void channelprefix(int c) override { add(callof("channelprefix", c)); }
    void port(int p) override { add(callof("port", p)); }
    void sequencenumber(int n) override { add(callof("sequencenumber", n)); }
    void smpteoffset(int r, int h, int m, int s, int f, int sf) override { add(callof("smpteoffset", r, h, m, s, f, sf)); }
    void timesignature(int n, int d, int c, int b) override { add(callof("timesignature", n, d, c, b)); }
    void tempo(std::int32_t t) override { add(callof("tempo", t)); }
    void keysignature(int s, int m) override { add(callof("keysignature", s, m)); }
    void program(int c, int p) override { add(callof("program", c, p)); }
    void control(int c, int n, int v) override { add(callof("control", c, n, v)); }
    void bankselect(int c, int v) override { add(callof("bankselect", c, v)); }
    void modulation(int c, int v) override { add(callof("modulation", c, v)); }
    void breath(int c, int v) override { add(callof("breath", c, v)); }
    void foot(int c, int v) override { add(callof("foot", c, v)); }
    void portamentotime(int c, int v) override { add(callof("portamentotime", c, v)); }
    void dataentry(int c, int v) override { add(callof("dataentry", c, v)); }
    void volume(int c, int v) override { add(callof("volume", c, v)); }
    void pan(int c, int v) override { add(callof("pan", c, v)); }
    void expression(int c, int v) override { add(callof("expression", c, v)); }
    void bankselectlsb(int c, int v) override { add(callof("bankselectlsb", c, v)); }
    void sustain(int c, int v) override { add(callof("sustain", c, v)); }
    void reverb(int c, int v) override { add(callof("reverb", c, v)); }
    void chorus(int c, int v) override { add(callof("chorus", c, v)); }
    void dataincrement(int c, int v) override { add(callof("dataincrement", c, v)); }
    void datadecrement(int c, int v) override { add(callof("datadecrement", c, v)); }
    void rpnlsb(int c, int v) override { add(callof("rpnlsb", c, v)); }
    void rpnmsb(int c, int v) override { add(callof("rpnmsb", c, v)); }
    void pitchbendrange(int c, int v) override { add(callof("pitchbendrange", c, v)); }
    void noteon(int c, int k, int v) override { add(callof("noteon", c, k, v)); }
    void noteoff(int c, int k, int v) override { add(callof("noteoff", c, k, v)); }
    void pitchbend(int c, int v) override { add(callof("pitchbend", c, v)); }
    void polyaftertouch(int c, int k, int p) override { add(callof("polyaftertouch", c, k, p)); }
    void aftertouch(int c, int p) override { add(callof("aftertouch", c, p)); }
    void songposition(int p) override { add(callof("songposition", p)); }
    void songselect(unsigned char s) override { add(callof("songselect", s)); }
    void tunerequest() override { add(callof("tunerequest")); }
    void timingclock() override { add(callof("timingclock")); }
    void start() override { add(callof("start")); }
    void continueplay() override { add(callof("continueplay")); }
    void stop() override { add(callof("stop")); }
    void activesensing() override { add(callof("activesensing")); }
    void sysex(int l, const unsigned char* d) override { add(callof("sysex", l) + "[" + hexbytes(d, l) + "]"); }
    void sysexfile(std::FILE* f, std::int32_t o, std::int32_t l) override
    {
        add(callof("sysexfile", o, l) + (f == this->getfile() ? "" : "!stream"));
    }
    void xgsystemon() override { add(callof("xgsystemon")); }
    void gmsystemon() override { add(callof("gmsystemon")); }
    void gsreset() override { add(callof("gsreset")); }
    void gsexit() override { add(callof("gsexit")); }
    void endoffile() override { add(callof("endoffile")); }
    void largepause(std::int32_t u) override
    {
        // Logged before the base class runs, so the entry stands ahead of the warning that the
        // base raises through warning().
        add(callof("largepause", u));
        Base::largepause(u); // keeps the warning
    }
    void progress(int p) override { add(callof("progress", p)); }

private:
    void add(std::string call)
    {
        // With `only` set to {"noteon"}, "noteon(0,60,64)" is logged and "noteoff(0,60,0)" is
        // dropped, as names must match in full.
        if (!only.empty()) {
            std::string name = call.substr(0, call.find('('));
            bool keep = call.rfind("error:", 0) == 0 || call.rfind("warning:", 0) == 0;
            for (const std::string& o : only)
                keep = keep || o == name;
            if (!keep)
                return;
        }
        log.push_back(Entry{std::move(call), this->time_, this->ms_, this->track_});
    }
};

using SingleRecorder = Recorder<smfkit::MidiReader>;
using MergeRecorder = Recorder<smfkit::MidiMergeReader>;

using testsupport::Bytes;
using testsupport::Smf;
using testsupport::Track;

// A file in a private directory for one test.
class MidiFixture {
public:
    std::string write(const Bytes& bytes, const std::string& name = "test.mid")
    {
        return dir_.write(name, bytes);
    }
    const testsupport::TempDir& dir() const { return dir_; }

private:
    testsupport::TempDir dir_;
};

// A file of one format-1 track at 96 units per beat.
inline Bytes onetrack(const Track& t, int division = 96)
{
    return Smf(1, division).track(t).bytes();
}

// Reads bytes as a file through a single-track recorder; the log holds the
// result as "read=N" at its end.
template <class R = SingleRecorder>
std::vector<std::string> readcalls(const Bytes& bytes, std::uint16_t options = 0, int mode = smfkit::modewindow,
                                   std::vector<std::string> quiet = {"progress", "header", "trackstart", "trackend",
                                                                     "deltatime", "endoffile"})
{
    // Declared before the reader, so the reader is destroyed first and the directory outlives it.
    testsupport::TempDir dir;
    std::string path = dir.write("t.mid", bytes);
    R r(path.c_str(), nullptr, mode);
    r.setoptions(options);
    r.quiet = std::move(quiet);
    int result = r.read();
    std::vector<std::string> out = r.calls();
    // Added after calls() has filtered the log, so the result is present whatever `quiet` holds.
    out.push_back("read=" + std::to_string(result));
    return out;
}

} // namespace smftest
