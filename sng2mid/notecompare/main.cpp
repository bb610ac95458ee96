// notecompare [--song N] A B: how many notes of A are in B, each a MIDI file
// or a song file (song N, default 0). Prints one line of counts; the exit
// status is 0 when both hold the same note-ons (velocities included) and
// note-offs, 1 when they differ and 2 for wrong usage or a file that cannot
// be read. (Notes of one key that overlap may pair up differently: a MIDI
// file cannot tell which note-off ends which of them.)
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cmdline/options.h"
#include "platform/program.h"
#include "sng2mid/convert.h"
#include "sng2mid/notes.h"

namespace {

int program(int argc, char** argv)
{
    cmdline::Parser cli("notecompare", {"usage: notecompare [--song N] [--list] A B"});
    int song = 0;
    cli.add(sng2mid::songoption(song, "the song of a song file, 0 to 9 (default 0)"));
    bool list = false;
    cli.flag(0, "list", "list the notes of each file that the other lacks", list);
    cli.epilogue("Compares the notes of A and B (MIDI files at 96 units per beat, or song files).\n"
                 "Exit status: 0 the same note-ons and note-offs, 1 they differ, 2 wrong usage or\n"
                 "unreadable.");
    std::vector<std::string> files;
    if (std::optional<int> status = cli.parse(argc, argv, files, std::cout, std::cerr))
        return *status;
    if (files.size() != 2)
        return cli.usageerror(std::cerr, "two files to compare");
    std::vector<sng2mid::Note> notes[2];
    for (int i = 0; i < 2; ++i) {
        std::string reason;
        if (!sng2mid::readnotes(files[i].c_str(), song, notes[i], reason)) {
            std::cerr << "error: cannot read " << files[i] << ": " << reason << "\n";
            return 2;
        }
    }
    const sng2mid::NoteComparison c = sng2mid::comparenotes(notes[0], notes[1]);
    std::cout << sng2mid::describe(c) << "\n";
    if (list) {
        for (int i = 0; i < 2; ++i)
            for (const sng2mid::Note& n : sng2mid::unmatched(notes[i], notes[1 - i]))
                std::cout << (i == 0 ? "only in A: " : "only in B: ") << sng2mid::describe(n) << "\n";
    }
    return c.samestartsandends() ? 0 : 1;
}

} // namespace

PLATFORM_PROGRAM_MAIN(program)
