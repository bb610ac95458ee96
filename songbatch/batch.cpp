/*
 * Converts a list of MIDI files one by one, writing each to a folder, handing its bytes to a
 * callback, or only checking it. convertbatch clears the counts and runs the loop inside the
 * out-of-memory guard; the loop passes each file to makesongfile and sorts the outcome into the
 * counts that summaryline later puts into words. A file that fails makes the status 1 but does not
 * stop the others; running out of memory does.
 */
#include "songbatch/batch.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/replacefile.h"
#include "sngconv/memorywatch.h"
#include "sngconv/songset.h"

namespace songbatch {

namespace {

namespace fs = std::filesystem;

std::string joined(const std::string& folder, const std::string& name)
{
    return (fs::u8path(folder) / fs::u8path(name)).u8string();
}

int runbatch(const Batch& batch, messages::Messages& messages, const sngconv::Settings& settings,
             std::vector<sngconv::Report>* reports, BatchCount& count)
{
    count.inputs = static_cast<int>(batch.midfiles.size());
    const bool infolder = !batch.check && (!batch.deliver || batch.deliverwritten);
    if (infolder) {
        std::error_code ec;
        fs::create_directories(fs::u8path(batch.folder), ec);
        if (ec) {
            messages.error("cannot make folder " + batch.folder + ": " + ec.message());
            return 1;
        }
    }
    int status = 0;
    std::vector<std::uint8_t> file;
    for (std::size_t i = 0; i < batch.midfiles.size(); ++i) {
        const std::string& mid = batch.midfiles[i];
        // There may be fewer names than MIDI files; a file without a name gets no target and is
        // not delivered.
        const bool named = i < batch.names.size();
        const std::string target = named && !batch.folder.empty() ? joined(batch.folder, batch.names[i]) : "";
        sngconv::SetOptions how;
        how.namesongs = false;
        how.continuelong = batch.continuelong;
        how.firstline = target.empty() ? mid : mid + " -> " + target;
        if (infolder) {
            // Points into target, which therefore has to outlive the makesongfile call.
            how.sngfile = target.c_str();
            // The folder is synced once after the loop instead.
            how.sync = platform::Sync::later;
        }
        if (batch.deliver && !batch.check)
            how.bytes = &file;
        bool made = false;
        int one = sngconv::makesongfile({mid}, how, messages, settings, reports, &made);
        // A failed delivery counts the file as refused, even though its conversion succeeded.
        if (made && how.bytes && named && !batch.deliver(batch.names[i], file, messages)) {
            made = false;
            one = 1;
        }
        messages.beginpart("");
        if (!made)
            ++count.refused;
        else if (one != 0)
            ++count.damaged;
        // Damaged files count as converted too: of three files, one refused and one damaged, the
        // summary reads "converted 2 of 3 files (1 refused, 1 damaged: see above)".
        if (made)
            ++count.converted;
        if (one != 0)
            status = 1;
        if (messages.nomemory())
            return 1; // what follows would be its consequence
    }
    if (infolder && count.converted > 0) {
        if (int e = platform::syncfolder(batch.folder.c_str())) {
            messages.error("cannot write " + batch.folder + ": " + std::strerror(e));
            status = 1;
        }
    }
    return status;
}

} // namespace

int convertbatch(const Batch& batch, messages::Messages& messages, const sngconv::Settings& settings,
                 std::vector<sngconv::Report>* reports, BatchCount& count)
{
    count = BatchCount();
    return sngconv::failsoutofmemory(messages, [&] { return runbatch(batch, messages, settings, reports, count); });
}

std::string summaryline(const BatchCount& count, bool check)
{
    std::string line = std::string(check ? "would convert " : "converted ") + std::to_string(count.converted) +
                       " of " + std::to_string(count.inputs) + (count.inputs == 1 ? " file" : " files");
    std::string why;
    if (count.refused > 0)
        why = std::to_string(count.refused) + " refused";
    if (count.damaged > 0)
        why += (why.empty() ? "" : ", ") + std::to_string(count.damaged) + " damaged";
    if (!why.empty())
        line += " (" + why + ": see above)";
    return line;
}

} // namespace songbatch
