// Many MIDI files, each into a song file of its own, in one run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "messages/messages.h"
#include "sngconv/convert.h"
#include "sngconv/report.h"

namespace songbatch {

struct Batch {
    std::vector<std::string> midfiles;
    // The folder the song files go into, made when missing.
    std::string folder;
    // The song file of each input in the folder (see songfilenames()), in
    // the order of `midfiles`.
    std::vector<std::string> names;
    // The files are made and written nowhere, the folder is not made. The
    // lines name the inputs alone when there is no folder.
    bool check = false;
    // A song longer than 256 measures continues in the next songs of its
    // file.
    bool continuelong = false;
    // Where each finished song file goes instead of into the folder, such
    // as onto a disk image: it gets the input's song file name and the
    // file's bytes, and returns false after saying why it could not take
    // them. Null: files in the folder.
    std::function<bool(const std::string& name, std::vector<std::uint8_t>& file, messages::Messages& messages)>
        deliver;
    // With `deliver`: the song files are written into the folder as well,
    // and each one written goes to `deliver` too.
    bool deliverwritten = false;
};

// What became of the inputs of a batch.
struct BatchCount {
    int inputs = 0;
    int converted = 0; // a song file was made (and written, outside a check)
    int refused = 0;   // no song file: the input was refused or its file could not be written
    int damaged = 0;   // converted after an error (a damaged file)
};

// Converts each input exactly as "tunepack MIDIFILE FOLDER/NAME" would
// (the same bytes, messages and refusals), one after the other in one
// process, each input's lines after a line naming it ("MIDIFILE ->
// FOLDER/NAME", or "MIDIFILE" for a check without names); one that fails
// does not stop the others. Each song file is made safely (a temporary file
// renamed over the target), and the folder's new files are put on the disk
// once, at the end of the run, instead of one by one (see
// platform::syncfolder). `settings` apply to every input; the reports of
// the files made are added to `reports` when given, in order.
//
// Returns the exit status: 1 when any input had an error, or the folder
// could not be made ("cannot make folder FOLDER: REASON", before anything
// is read) or put on the disk ("cannot write FOLDER: REASON"), else 0.
int convertbatch(const Batch& batch, messages::Messages& messages, const sngconv::Settings& settings,
                 std::vector<sngconv::Report>* reports, BatchCount& count);

// The line that ends a batch: "converted 41 of 43 files (2 refused: see
// above)"; a check says "would convert" instead. The parentheses name the
// refused and the damaged inputs, when there are any.
std::string summaryline(const BatchCount& count, bool check);

} // namespace songbatch
