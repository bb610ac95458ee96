// What a MIDI file holds, one line per event as smfkit reads it, and a song
// file converted by sng2mid in a test's directory.
//
//   t2 @96 noteon 0 60 100       track (from 1), time in units, the event
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/fileio.h"
#include "platform/tempfile.h"
#include "sng2mid/convert.h"
#include "smfkit/midireader.h"
#include "testsupport/tempdir.h"

namespace sng2midtest {

using Lines = std::vector<std::string>;

class Lister : public smfkit::MidiReader {
public:
    explicit Lister(const char* file) : MidiReader(file) { options_ = smfkit::option::allcontrols; }
    Lines lines;

    void error(const char* m) override { lines.push_back(std::string("error: ") + m); }
    void warning(const char* m) override { lines.push_back(std::string("warning: ") + m); }
    void header(int format, int ntracks, int division) override
    {
        add("header " + std::to_string(format) + " " + std::to_string(ntracks) + " " + std::to_string(division));
    }
    void text(int type, int length, const char*, const unsigned char* data) override
    {
        add("text " + std::to_string(type) + " \"" + std::string(data, data + length) + "\"");
    }
    void tempo(std::int32_t us) override { add("tempo " + std::to_string(us)); }
    void timesignature(int n, int d, int c, int b) override
    {
        add("meter " + std::to_string(n) + "/" + std::to_string(d) + " " + std::to_string(c) + " " + std::to_string(b));
    }
    void program(int ch, int p) override { add("program " + std::to_string(ch) + " " + std::to_string(p)); }
    void control(int ch, int c, int v) override { add("control " + nums({ch, c, v})); }
    void noteon(int ch, int k, int v) override { add("noteon " + nums({ch, k, v})); }
    void noteoff(int ch, int k, int v) override { add("noteoff " + nums({ch, k, v})); }
    void pitchbend(int ch, int v) override { add("pitchbend " + nums({ch, v})); }
    void aftertouch(int ch, int p) override { add("aftertouch " + nums({ch, p})); }
    void polyaftertouch(int ch, int k, int p) override { add("polyaftertouch " + nums({ch, k, p})); }
    void endoftrack() override { add("end"); }

private:
    static std::string nums(std::initializer_list<int> v)
    {
        std::string s;
        for (int x : v)
            s += (s.empty() ? "" : " ") + std::to_string(x);
        return s;
    }
    void add(const std::string& what)
    {
        lines.push_back("t" + std::to_string(track_) + " @" + std::to_string(time_) + " " + what);
    }
};

inline Lines midilines(const std::string& path)
{
    Lister l(path.c_str());
    if (!l.isopen())
        return {"cannot open " + path};
    l.read();
    return l.lines;
}

// The events of one track of a listing ("t2 @..." lines) without the
// track's name, program, volume and pan at its start.
inline Lines trackof(const Lines& all, int track)
{
    Lines out;
    const std::string prefix = "t" + std::to_string(track) + " @";
    for (const std::string& l : all)
        if (l.rfind(prefix, 0) == 0)
            out.push_back(l.substr(prefix.size() - 1));
    return out;
}

struct Converted {
    int status = -1;
    std::string messages; // what sng2mid printed
    Lines midi;           // the MIDI file written, or empty
};

inline std::string readtext(std::FILE* f)
{
    std::string s;
    std::fflush(f);
    std::fseek(f, 0, SEEK_SET);
    int c;
    while ((c = std::fgetc(f)) != EOF)
        s += static_cast<char>(c);
    return s;
}

// Writes `song` into a directory and converts song `n` of it.
template <class Bytes>
Converted convertsong(const Bytes& song, int n = 0)
{
    testsupport::TempDir dir;
    const std::string sng = dir.write("in.sng", song), mid = dir.file("out.mid");
    platform::FilePtr log = platform::opentempfile();
    Converted c;
    {
        messages::Messages messages(log.get());
        c.status = sng2mid::convert(sng.c_str(), mid.c_str(), n, messages);
    }
    c.messages = readtext(log.get());
    if (std::filesystem::exists(mid))
        c.midi = midilines(mid);
    return c;
}

} // namespace sng2midtest
