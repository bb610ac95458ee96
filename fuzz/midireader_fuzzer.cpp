// The MIDI reader on the fuzzer's bytes, read single-track and merged,
// through the 1024-byte window and as a whole file in memory, with and
// without option bits.
//
// Every callback looks at every argument and reads every data byte it is
// given (the sanitizers check that those bytes lie inside the reader's
// buffer), and callbacks that are given a file offset read those bytes from
// the stream. Besides the sanitizers' findings, the reader's own promises
// are checked: progress stays within 0..100 and never falls in merged
// reading, the merged time never runs backwards, data pointers are there
// when there are data.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "smfkit/mergereader.h"
#include "smfkit/midireader.h"

namespace {

// The abort makes the fuzzer record the input as a crash, so a broken promise counts like a
// sanitizer finding.
[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "midireader_fuzzer: %s\n", what);
    std::abort();
}

// One set of checks for both readers: Base is the plain or the merging reader, and its read()
// drives the overrides below. They pass their arguments to add, channel, bytes, text or file,
// which check them and fold them into sum.
template <class Base>
class Toucher : public Base {
public:
    Toucher(std::FILE* file, int mode, std::uint16_t options) : Base("fuzz.mid", file, mode)
    {
        // Base depends on the template parameter, so its members are found only through this->.
        // Set here, the options are in place before read() runs.
        this->options_ = options;
    }

    std::uint32_t sum = 0;

    void error(const char* m) override { text(m); }
    void warning(const char* m) override { text(m); }

    void header(int f, int n, int u) override { add(f, n, u); }
    void trackstart(int t, std::int32_t l, int c) override
    {
        if (c < -2 || c > 15)
            fail("trackstart: channel out of range");
        add(t, l, c);
    }
    void trackend(int t) override { add(t); }
    void deltatime(std::int32_t u) override { add(u); }
    void rawevent(int s, int l, const unsigned char* d) override { add(s); bytes(l, d); }
    void rawfileevent(int s, std::FILE* f, std::int32_t o, std::int32_t l) override { add(s); file(f, o, l); }
    void meta(int t, int l, const unsigned char* d) override { add(t); bytes(l, d); }
    void metafile(int t, std::FILE* f, std::int32_t o, std::int32_t l) override { add(t); file(f, o, l); }
    void text(int t, int l, const char* name, const unsigned char* d) override
    {
        add(t);
        // The name may be null; the data may not when the length is above 0, which bytes() checks.
        if (name)
            text(name);
        bytes(l, d);
    }
    // Callbacks without arguments add a number of their own, 1 to 11, so that each leaves a
    // different mark in sum.
    void endoftrack() override { add(1); }
    void channelprefix(int c) override { add(c); }
    void port(int p) override { add(p); }
    void sequencenumber(int n) override { add(n); }
    void smpteoffset(int r, int h, int m, int s, int f, int sf) override { add(r, h, m, s, f, sf); }
    void timesignature(int n, int d, int c, int b) override { add(n, d, c, b); }
    void tempo(std::int32_t t) override
    {
        // The reader must have stored the new tempo by the time it reports it, so that a callback
        // can use either value.
        if (t != this->msperbeat_)
            fail("tempo: argument differs from msperbeat_");
        add(t);
    }
    void keysignature(int s, int m) override
    {
        // A file can hold other values, such as the 9 sharps in one of the seeds; the reader must
        // not pass them on.
        if (s < -7 || s > 7 || m < 0 || m > 1)
            fail("keysignature: out of range");
        add(s, m);
    }
    void program(int c, int p) override { channel(c, p); }
    void control(int c, int n, int v) override { channel(c, n, v); }
    void bankselect(int c, int v) override { channel(c, v); }
    void modulation(int c, int v) override { channel(c, v); }
    void breath(int c, int v) override { channel(c, v); }
    void foot(int c, int v) override { channel(c, v); }
    void portamentotime(int c, int v) override { channel(c, v); }
    void dataentry(int c, int v) override { channel(c, v); }
    void volume(int c, int v) override { channel(c, v); }
    void pan(int c, int v) override { channel(c, v); }
    void expression(int c, int v) override { channel(c, v); }
    void bankselectlsb(int c, int v) override { channel(c, v); }
    void sustain(int c, int v) override { channel(c, v); }
    void reverb(int c, int v) override { channel(c, v); }
    void chorus(int c, int v) override { channel(c, v); }
    void dataincrement(int c, int v) override { channel(c, v); }
    void datadecrement(int c, int v) override { channel(c, v); }
    void rpnlsb(int c, int v) override { channel(c, v); }
    void rpnmsb(int c, int v) override { channel(c, v); }
    void pitchbendrange(int c, int v) override { channel(c, v); }
    void noteon(int c, int k, int v) override
    {
        // In MIDI a note-on with velocity 0 means note off, so the reader has to deliver it
        // through noteoff.
        if (v == 0)
            fail("noteon with velocity 0");
        channel(c, k, v);
    }
    void noteoff(int c, int k, int v) override { channel(c, k, v); }
    void pitchbend(int c, int v) override
    {
        // The limit is 16 bits, not the 14 of a well-formed pitch bend, so values above 16383
        // pass.
        if (v < 0 || v > 0xFFFF)
            fail("pitchbend: out of range");
        channel(c, v);
    }
    void polyaftertouch(int c, int k, int p) override { channel(c, k, p); }
    void aftertouch(int c, int p) override { channel(c, p); }
    void songposition(int p) override { add(p); }
    void songselect(unsigned char s) override { add(s); }
    void tunerequest() override { add(2); }
    void timingclock() override { add(3); }
    void start() override { add(4); }
    void continueplay() override { add(5); }
    void stop() override { add(6); }
    void activesensing() override { add(7); }
    void sysex(int l, const unsigned char* d) override { bytes(l, d); }
    void sysexfile(std::FILE* f, std::int32_t o, std::int32_t l) override { file(f, o, l); }
    void xgsystemon() override { add(8); }
    void gmsystemon() override { add(9); }
    void gsreset() override { add(10); }
    void gsexit() override { add(11); }
    void endoffile() override
    {
        if (++endoffiles_ > 1)
            fail("endoffile more than once");
    }
    void largepause(std::int32_t u) override { add(u); }
    void progress(int p) override
    {
        if (p < 0 || p > 100)
            fail("progress out of 0..100");
        add(p);
    }

protected:
    template <class... A>
    void add(A... values)
    {
        // The order of the values counts: from a sum of 0, add(1, 2) gives 1 * 31 + 2 = 33 and
        // add(2, 1) gives 63. The arithmetic is unsigned, so it wraps instead of overflowing.
        for (long long v : {static_cast<long long>(values)...})
            sum = sum * 31 + static_cast<std::uint32_t>(v);
        // The reader's own state is read at each event too, so that a sanitizer can notice a
        // member that was never set.
        sum += static_cast<std::uint32_t>(this->time_) + static_cast<std::uint32_t>(this->ms_) + this->track_;
    }
    template <class... A>
    void channel(int c, A... values)
    {
        if (c < 0 || c > 15)
            fail("channel out of range");
        add(c, values...);
    }
    void bytes(int length, const unsigned char* data)
    {
        if (length < 0)
            fail("negative data length");
        // A null pointer is allowed when the length is 0.
        if (length > 0 && !data)
            fail("no data pointer for data");
        for (int i = 0; i < length; ++i)
            sum = sum * 31 + data[i];
        add(length);
    }
    void text(const char* s)
    {
        for (; *s; ++s)
            sum = sum * 31 + static_cast<unsigned char>(*s);
    }
    // Data outside the window: read from the stream, as a callback may.
    void file(std::FILE* f, std::int32_t offset, std::int32_t length)
    {
        if (f != this->getfile())
            fail("file callback with another stream");
        if (offset < 0 || length < 0)
            fail("file callback with a negative offset or length");
        add(offset, length);
        unsigned char buf[4096];
        // The position is not put back afterwards. The reader must find its own place again after
        // a callback that moved the stream.
        if (std::fseek(f, offset, SEEK_SET) != 0)
            return;
        std::int32_t left = length;
        while (left > 0) {
            // Reads in pieces: a length of 5000 takes 4096 bytes, then 904. A length that runs
            // past the end of the stream just ends the loop and is no finding.
            const std::size_t n = std::fread(buf, 1, left < 4096 ? std::size_t(left) : sizeof buf, f);
            if (n == 0)
                break;
            for (std::size_t i = 0; i < n; ++i)
                sum = sum * 31 + buf[i];
            left -= static_cast<std::int32_t>(n);
        }
    }

private:
    int endoffiles_ = 0;
};

// Merged reading also promises time order and rising progress.
class MergeToucher : public Toucher<smfkit::MidiMergeReader> {
public:
    using Toucher::Toucher;

    void deltatime(std::int32_t u) override
    {
        checktime();
        Toucher::deltatime(u);
    }
    void noteon(int c, int k, int v) override
    {
        checktime();
        Toucher::noteon(c, k, v);
    }
    void progress(int p) override
    {
        // Equal values are fine: 0, 40, 40 passes and a 39 after it fails. Starting from -1 lets a
        // first report of 0 through.
        if (p < lastpercent_)
            fail("merged progress fell");
        lastpercent_ = p;
        Toucher::progress(p);
    }

private:
    // Called from deltatime and noteon before the base class counts the event; equal times pass,
    // since events of several tracks may fall together.
    void checktime()
    {
        // Compared as unsigned, a time that passes 0x7FFFFFFF still counts as later instead of
        // turning negative. One that wraps round to 0 is reported as running backwards.
        const std::uint32_t now = static_cast<std::uint32_t>(time_);
        if (now < lasttime_)
            fail("merged time ran backwards");
        lasttime_ = now;
    }
    std::uint32_t lasttime_ = 0;
    int lastpercent_ = -1;
};

// Option bits from the bytes themselves, so that mutations explore them.
std::uint16_t optionsof(const std::uint8_t* data, std::size_t size)
{
    // This is the 32-bit FNV-1a hash. It depends on nothing but the input, so a finding repeats
    // with the same options.
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 16777619u;
    // Keeps the low 11 bits, 0 to 2047. Empty input leaves the start value 0x811C9DC5 and so gives
    // 0x5C5.
    return static_cast<std::uint16_t>(h & 0x07FF);
}

} // namespace

// What the callbacks saw, kept so that no reading is optimised away.
volatile std::uint32_t touched;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An empty buffer cannot be opened as a memory stream everywhere; one
    // byte more that the stream does not include keeps the pointer valid.
    static unsigned char none[1];
    // fmemopen takes a plain void*, hence the cast; the stream is opened for reading only, so the
    // fuzzer's bytes stay unchanged.
    void* buffer = size ? const_cast<std::uint8_t*>(data) : none;
    const std::uint16_t options = optionsof(data, size);
    // Each reader runs once in each mode, once with no options and once with those from the input.
    // The merging reader never gets skipevents, which is masked out.
    struct Way {
        bool merged;
        int mode;
        std::uint16_t options;
    } const ways[] = {
        {false, smfkit::modewhole, 0},
        {false, smfkit::modewindow, options},
        {true, smfkit::modewindow, 0},
        {true, smfkit::modewhole, static_cast<std::uint16_t>(options & ~smfkit::option::skipevents)},
    };
    std::uint32_t sum = 0;
    for (const Way& way : ways) {
        // Every way gets a fresh stream, so none starts where the one before stopped. If the
        // stream cannot be opened, which may happen for size 0, that way is skipped.
        std::FILE* f = fmemopen(buffer, size, "rb");
        if (!f)
            continue;
        if (way.merged) {
            MergeToucher r(f, way.mode, way.options);
            r.read();
            sum += r.sum;
        } else {
            Toucher<smfkit::MidiReader> r(f, way.mode, way.options);
            r.read();
            sum += r.sum;
        }
        // The reader keeps using the stream, so it is closed only after r has gone out of scope.
        std::fclose(f);
    }
    touched = sum;
    return 0;
}
