// The disk image reader on the fuzzer's bytes, and the changes made to an
// image it accepts.
//
// Reading either refuses the image with a message or accepts it; what it
// accepts can be read file by file, and adding and removing files leaves
// an image that reads again with the space counted right.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fatdisk/disk.h"

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "diskimage_fuzzer: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fatdisk::Disk disk;
    const std::string why = disk.load(std::vector<std::uint8_t>(data, data + size));
    if (!why.empty()) {
        if (!disk.files().empty() || !disk.bytes().empty())
            fail("a refused image left files behind");
        return 0;
    }
    const fatdisk::Layout& l = disk.layout();
    if (disk.freebytes() > std::size_t(l.clustercount) * l.clusterbytes())
        fail("more free space than clusters");
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> names;
    for (const fatdisk::File& f : disk.files()) {
        if (!disk.read(f, bytes).empty())
            continue; // a folder
        if (bytes.size() != f.size)
            fail("a file read back with another size");
        if (disk.find(f.name) == nullptr)
            fail("a listed file not found by its name");
        names.push_back(f.name);
    }
    const std::size_t before = disk.freebytes();
    const std::vector<fatdisk::NewFile> adding = {{"FUZZ.SNG", std::vector<std::uint8_t>(3000, 0x5A)}};
    fatdisk::Disk changed = disk;
    if (changed.add(adding, {}, true).empty()) {
        const fatdisk::File* f = changed.find("FUZZ.SNG");
        if (!f || !changed.read(*f, bytes).empty() || bytes != adding[0].bytes)
            fail("an added file does not come back");
    } else if (changed.bytes() != disk.bytes()) {
        fail("a refused addition changed the image");
    }
    if (!names.empty()) {
        fatdisk::Disk emptied = disk;
        if (!emptied.remove(names).empty())
            fail("the listed files could not be removed");
        if (emptied.freebytes() < before)
            fail("removing files took space");
        for (const fatdisk::File& f : emptied.files())
            if (!f.directory)
                fail("a removed file is still there");
    }
    return 0;
}
