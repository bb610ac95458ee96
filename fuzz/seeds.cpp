// fuzz_seeds DIR [MIDIDIR...]: writes the seed corpora of the fuzzers.
//
//   DIR/midi/*.mid   small MIDI files made with the tests' assembler, each
//                    showing one thing the reader and the conversion know
//                    (formats, running status, the meta and sysex forms,
//                    measures, odd headers, damage);
//   DIR/song/*.sng   the song files tunepack makes of them, and of the MIDI
//                    files below each MIDIDIR (such as ../shared/corpus), as
//                    seeds for the song file reader;
//   DIR/disk/*.img   small floppy disk images (32 KB, FAT12) with files on
//                    them, for the disk image reader.
//
// The MIDI files of MIDIDIR are only read; nothing of them is copied.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "fatdisk/disk.h"
#include "messages/messages.h"
#include "platform/fileio.h"
#include "sngconv/convert.h"
#include "testsupport/smfbuilder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::Smf;
using testsupport::Track;

Bytes sysexbytes(std::size_t n)
{
    Bytes b(n, 0x11);
    b.front() = 0x43;
    b.back() = 0xF7;
    return b;
}

Track conductor()
{
    return Track().trackname(0, "SEED SONG").tempo(0, 500000).timesig(0, 4, 2).keysig(0, 2, 0)
        .meta(0, 0x54, {0x60, 1, 2, 3, 4}).tempo(768, 400000).timesig(0, 3, 2).timesig(576, 6, 3).end(384);
}

Track melody(int channel, int notes, int step)
{
    Track t;
    t.program(0, channel, 5 + channel).control(0, channel, 7, 90).control(0, channel, 10, 40);
    for (int i = 0; i < notes; ++i)
        t.noteon(i ? step : 0, channel, 48 + (i * 7) % 36, 64 + i % 60).noteoff(step, channel, 48 + (i * 7) % 36);
    return t.end();
}

std::vector<std::pair<std::string, Bytes>> fixtures()
{
    std::vector<std::pair<std::string, Bytes>> out;
    auto add = [&](const char* name, Bytes b) { out.emplace_back(name, std::move(b)); };

    add("format1", Smf(1, 96).track(conductor()).track(melody(0, 12, 48)).track(melody(9, 8, 24)).bytes());
    add("format0", Smf(0, 480).track(Track(melody(1, 10, 240)).raw({})).bytes());
    add("format2", Smf(2, 96).track(melody(2, 4, 96)).track(melody(3, 4, 96)).bytes());

    // Every kind of channel event, with running status.
    Track kinds;
    kinds.noteon(0, 0, 60, 100).running(48, {62, 90}).running(48, {60, 0}).running(0, {62, 0})
        .polyaftertouch(0, 0, 60, 30).control(0, 0, 64, 127).control(10, 0, 0, 1).control(0, 0, 32, 2)
        .program(0, 0, 10).aftertouch(5, 0, 70).pitchbend(5, 0, 12000).running(5, {0, 64})
        .control(0, 0, 101, 0).control(0, 0, 100, 0).control(0, 0, 6, 12)
        .control(0, 0, 91, 40).control(0, 0, 93, 20).control(0, 0, 96, 0).control(0, 0, 97, 0).end(96);
    add("channelevents", Smf(1, 96).track(conductor()).track(kinds).bytes());

    // The meta events and system messages the parser knows.
    Track metas;
    metas.meta(0, 0x00, {0, 1}).text(0, 1, "text").text(0, 2, "(c)").text(0, 4, "piano").text(0, 5, "la")
        .text(0, 6, "verse").text(0, 7, "cue").text(0, 9, "device").meta(0, 0x20, {3}).meta(0, 0x21, {1})
        .keysig(0, -7, 1).keysig(0, 9, 0).meta(0, 0x7F, {0x43, 0x7B, 0x00}).event(0, {0xF8}).event(0, {0xFA})
        .event(0, {0xFC}).event(0, {0xF2, 1, 2}).event(0, {0xF3, 4}).event(0, {0xF6}).event(0, {0xFE}).end();
    add("metaevents", Smf(1, 96).track(metas).track(melody(4, 3, 96)).bytes());

    // System exclusive: the known messages, the escape form, a bare message
    // without a length, and one too large for the window.
    Track sysex;
    sysex.sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7}).sysex(0, {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7})
        .sysex(0, {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}).event(0, {0xF7, 0x02, 0xF3, 0x01})
        .sysex(10, sysexbytes(2000)).noteon(0, 5, 60, 100).noteoff(96, 5, 60)
        .event(0, {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x7F, 0x42, 0xF7}).end();
    add("sysex", Smf(1, 96).track(sysex).bytes());

    // Measures: notes over bar lines, odd meters, many units per beat.
    Track bars = Track().timesig(0, 6, 3).noteon(0, 6, 60, 100).noteoff(700, 6, 60).timesig(10, 5, 2)
                     .noteon(100, 6, 64, 100).noteoff(2000, 6, 64).timesig(0, 12, 3).end(96);
    add("measures", Smf(1, 96).track(bars).track(melody(6, 6, 200)).bytes());
    add("upb19200", Smf(1, 19200).track(Track().timesig(0, 7, 3).end()).track(melody(7, 5, 19200)).bytes());
    add("upb24", Smf(1, 24).track(Track().tempo(0, 1000000).end()).track(melody(8, 5, 7)).bytes());

    // Notes never stopped and stops never started.
    Track loose = Track().noteoff(0, 10, 50).noteon(10, 10, 60, 100).noteon(10, 10, 60, 90).noteoff(10, 10, 60)
                      .noteon(10, 10, 70, 100).end(400);
    add("loosenotes", Smf(1, 96).track(loose).bytes());

    // Odd files that can still be read.
    add("prefixed", Smf(1, 96).prefix(Bytes(128, 0)).headerlength(10).track(melody(0, 2, 96)).bytes());
    add("alienchunk", Smf(1, 96).ntracks(2).chunk("XFIH", {1, 2, 3}).track(conductor()).track(melody(1, 2, 96)).bytes());
    add("extrachunk", Smf(1, 96).ntracks(1).track(melody(1, 2, 96)).track(melody(2, 2, 96)).bytes());
    add("fewertracks", Smf(1, 96).ntracks(5).track(conductor()).track(melody(3, 3, 96)).bytes());
    add("smpte", Smf(1, 0xE728).track(melody(0, 3, 40)).bytes());
    add("emptytrack", Smf(1, 96).track(Track()).track(melody(5, 2, 96)).bytes());
    add("longpause", Smf(1, 96).track(Track().noteon(0, 0, 60, 1).noteoff(0x1000000, 0, 60).end()).bytes());
    add("garbage", Smf(1, 96).track(Track(melody(0, 2, 96)).raw({1, 2, 3, 4})).bytes());
    add("shortchunk", Smf(1, 96).chunk("MTrk", melody(0, 4, 96).bytes(), 10).bytes());

    // Damage: cut files, wrong lengths, bytes that are no event.
    Bytes cut = Smf(1, 96).track(conductor()).track(melody(0, 8, 96)).bytes();
    cut.resize(cut.size() * 2 / 3);
    add("truncated", cut);
    add("chunklength", Smf(1, 96).chunk("MTrk", melody(0, 4, 96).bytes(), 0xFFFFFFFF).bytes());
    add("metalength", Smf(1, 96).track(Track().raw({0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F}).end()).bytes());
    add("nostatus", Smf(1, 96).track(Track().raw({0x00, 0x3C, 0x40}).end()).bytes());
    add("badstatus", Smf(1, 96).track(Track().noteon(0, 0, 60, 100).event(0, {0xF4}).end()).bytes());
    add("openSysex", Smf(1, 96).track(Track().event(0, {0xF0, 0x41, 0x10, 0x42}).end()).bytes());
    add("badformat", Smf(3, 96).track(melody(0, 2, 96)).bytes());
    add("headeronly", Smf(1, 96).ntracks(0).bytes());
    add("nomthd", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 4, 'R', 'M', 'I', 'D'});
    return out;
}

// A disk of 64 sectors (1 boot sector, 2 FATs of 1 sector, a root
// directory of 16 entries, 60 clusters of 512 bytes), as small as the
// fuzzer likes its inputs, with the boot sector of a 720 KB disk otherwise.
fatdisk::Disk smalldisk(const std::string& label)
{
    Bytes b = fatdisk::blankimage(fatdisk::Format::dd720, label, 0x1234ABCD);
    std::vector<std::uint8_t> rootentry(b.begin() + 7 * 512, b.begin() + 7 * 512 + 32);
    b.resize(64 * 512);
    std::fill(b.begin() + 512, b.end(), 0);
    auto put16 = [&b](std::size_t at, unsigned v) {
        b[at] = std::uint8_t(v);
        b[at + 1] = std::uint8_t(v >> 8);
    };
    b[13] = 1;            // sectors per cluster
    put16(17, 16);        // root entries
    put16(19, 64);        // sectors
    put16(22, 1);         // sectors per FAT
    for (std::size_t fat : {512u, 1024u}) {
        b[fat] = 0xF9;
        b[fat + 1] = 0xFF;
        b[fat + 2] = 0xFF;
    }
    std::copy(rootentry.begin(), rootentry.end(), b.begin() + 3 * 512); // the label, if any
    fatdisk::Disk d;
    d.load(b);
    return d;
}

std::vector<std::pair<std::string, Bytes>> diskfixtures()
{
    const fatdisk::Stamp when{2024, 5, 17, 13, 45, 30};
    std::vector<std::pair<std::string, Bytes>> out;
    fatdisk::Disk d = smalldisk("");
    out.emplace_back("empty", d.bytes());
    d.add({{"EMPTY.SNG", {}}, {"ONE.SNG", Bytes(512, 1)}, {"THREE.SNG", Bytes(1300, 3)}, {"README", Bytes(40, 'r')}},
          when, false);
    out.emplace_back("files", d.bytes());
    d = smalldisk("MY SONGS");
    d.add({{"A.SNG", Bytes(2000, 'a')}, {"B.SNG", Bytes(700, 'b')}, {"C.SNG", Bytes(3000, 'c')}}, when, false);
    d.remove({"B.SNG"}); // a deleted entry and a gap in the clusters
    d.add({{"D.SNG", Bytes(1500, 'd')}}, when, false);
    out.emplace_back("changed", d.bytes());
    return out;
}

bool writefile(const fs::path& path, const Bytes& bytes)
{
    platform::FilePtr f = platform::openfile(path.string().c_str(), "wb");
    return f && (bytes.empty() || std::fwrite(bytes.data(), bytes.size(), 1, f.get()) == 1);
}

// Converts a MIDI file into a song seed; a file that makes no song gives none.
void convertseed(const fs::path& midi, const fs::path& song, std::FILE* quiet)
{
    messages::Messages messages(quiet);
    sngconv::convert(midi.string().c_str(), song.string().c_str(), messages);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR [MIDIDIR...]\n");
        return 2;
    }
    const fs::path dir = argv[1];
    std::error_code ec;
    fs::create_directories(dir / "midi", ec);
    fs::create_directories(dir / "song", ec);
    fs::create_directories(dir / "disk", ec);
    platform::FilePtr quiet = platform::openfile("/dev/null", "wb");

    int midis = 0, songs = 0;
    for (const auto& [name, bytes] : fixtures()) {
        const fs::path midi = dir / "midi" / (name + ".mid");
        if (!writefile(midi, bytes)) {
            std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", midi.string().c_str());
            return 1;
        }
        ++midis;
        convertseed(midi, dir / "song" / (name + ".sng"), quiet.get());
    }
    int disks = 0;
    for (const auto& [name, bytes] : diskfixtures()) {
        if (!writefile(dir / "disk" / (name + ".img"), bytes)) {
            std::fprintf(stderr, "fuzz_seeds: cannot write %s.img\n", name.c_str());
            return 1;
        }
        ++disks;
    }
    // Song files of real MIDI files: up to 100 small ones, spread evenly
    // over the sorted names, so that the fuzzer starts quickly.
    constexpr std::uintmax_t largest = 32 * 1024;
    constexpr std::size_t most = 100;
    std::vector<fs::path> found;
    for (int i = 2; i < argc; ++i) {
        for (fs::recursive_directory_iterator it(argv[i], ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file(ec) && it->file_size(ec) <= largest)
                found.push_back(it->path());
        }
    }
    std::sort(found.begin(), found.end());
    const std::size_t step = found.size() > most ? found.size() / most : 1;
    for (std::size_t k = 0, n = 0; k < found.size() && n < most; k += step, ++n)
        convertseed(found[k], dir / "song" / ("real" + std::to_string(n) + ".sng"), quiet.get());
    for (const auto& e : fs::directory_iterator(dir / "song", ec))
        songs += e.is_regular_file() ? 1 : 0;
    std::printf("fuzz_seeds: %d MIDI seeds in %s, %d song seeds in %s, %d disk seeds in %s\n", midis,
                (dir / "midi").string().c_str(), songs, (dir / "song").string().c_str(), disks,
                (dir / "disk").string().c_str());
    return 0;
}
