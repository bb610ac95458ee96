/*
 * Turns MIDI file paths into song file names, singly or for a whole batch. A batch reduces each
 * input to its stem plus ".sng", then either looks for clashes through a map of folded names or
 * leaves them to fatdisk::dosnames(). Failure is an empty list with the reason in the complaint,
 * which success leaves untouched.
 */
#include "songbatch/songnames.h"

#include <map>
#include <new>

#include "fatdisk/dosname.h"
#include "namefold/namefold.h"
#include "platform/fileio.h"

namespace songbatch {

namespace {

// The name with the letters A-Z as a-z: the key two names clash by.
std::string folded(std::string name)
{
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return name;
}

} // namespace

std::string songfilename(const std::string& midfile)
{
    if (platform::isstandardstream(midfile.c_str()))
        return "";
    const std::string_view stem = namefold::stem(midfile);
    if (stem.empty() || stem == "." || stem == "..")
        return "";
    return std::string(stem) + ".sng";
}

namespace {

std::vector<std::string> namesof(const std::vector<std::string>& midfiles, bool dosnames, std::string& complaint)
{
    std::vector<std::string> names;
    std::map<std::string, std::size_t> taken; // folded name, the input that has it
    for (std::size_t i = 0; i < midfiles.size(); ++i) {
        std::string name = songfilename(midfiles[i]);
        if (name.empty()) {
            complaint = midfiles[i] + " names no file to name a song file after";
            return {};
        }
        // No clash check here: a/x.mid and b/x.mid both enter the list as x.sng and come back
        // numbered.
        if (dosnames) {
            names.push_back(std::move(name));
            continue;
        }
        // An existing entry stays as it is, so at->second is the earlier input; folded() works on
        // a copy, which keeps the original spelling for the complaint.
        auto [at, added] = taken.emplace(folded(name), i);
        if (!added) {
            complaint = midfiles[at->second] + " and " + midfiles[i] + " would both be " + name;
            return {};
        }
        names.push_back(std::move(name));
    }
    return dosnames ? fatdisk::dosnames(names) : names;
}

} // namespace

std::vector<std::string> songfilenames(const std::vector<std::string>& midfiles, bool dosnames,
                                       std::string& complaint)
{
    try {
        return namesof(midfiles, dosnames, complaint);
    } catch (const std::bad_alloc&) {
        complaint = "out of memory";
        return {};
    }
}

} // namespace songbatch
