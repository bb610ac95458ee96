/*
 * Reads a FAT floppy image into a list of the files in its root directory, and adds or removes
 * files in it. Loading checks the directory and the cluster chains first and stores the bytes,
 * layout, label and file list only if all is well; finding and reading then rely on those checks.
 * Adding and removing edit a copy of the bytes and load it into a second Disk, which replaces this
 * one only if it passes. Operations that can fail return a message, with an empty string for
 * success.
 */
#include "fatdisk/disk.h"

#include "bytes.h"
#include "fat.h"
#include "fatdisk/dosname.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace fatdisk {

namespace {

constexpr std::size_t entrysize = 32;
constexpr std::uint8_t deleted = 0xE5;
// The read-only, hidden, system and label bits together mark a long-name entry. The label bit is
// among them, so load has to test for this value before it tests for a label.
constexpr std::uint8_t longnameattributes = 0x0F;
constexpr std::uint8_t labelattribute = 0x08;
constexpr std::uint8_t directoryattribute = 0x10;
constexpr std::uint8_t archiveattribute = 0x20;

// Changes A to Z only, so bytes of other character sets compare exactly.
std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// Takes off the spaces that pad a fixed-width name field at its end; spaces inside the name stay.
std::string trimmed(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t width)
{
    std::string s(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + width));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// The checksum of a short name that its long-name entries carry.
std::uint8_t namesum(const std::vector<std::uint8_t>& b, std::size_t at)
{
    std::uint8_t sum = 0;
    // Rotates the sum right by one bit, then adds the next byte, over all 11 bytes with their
    // padding. For "AB" the sum is 0x41, which rotates to 0xA0 and becomes 0xE2 with 0x42 added.
    for (std::size_t i = 0; i < 11; ++i)
        sum = std::uint8_t(((sum & 1) << 7) + (sum >> 1) + b[at + i]);
    return sum;
}

// Adds one code point as one to four bytes, with six bits in each byte after the first. U+00E9
// becomes 0xC3 0xA9.
void pututf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// UTF-16 units up to the first 0 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8(const std::vector<std::uint16_t>& units)
{
    std::string out;
    for (std::size_t i = 0; i < units.size() && units[i] != 0; ++i) {
        std::uint32_t c = units[i];
        // Joins a high and a low surrogate, and ++i steps over the low one. 0xD83C 0xDFB5 gives
        // 0x10000 + 0xF000 + 0x3B5 = 0x1F3B5.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        pututf8(out, c);
    }
    return out;
}

// Long-name entries gathered in front of a short entry.
struct LongName {
    int expected = 0; // parts still missing; 0 when complete
    int parts = 0;
    std::uint8_t sum = 0;
    std::vector<std::uint16_t> units; // in name order
    bool started = false;

    void clear() { *this = LongName{}; }
    // Takes the parts in the order they have on the disk, last part of the name first. A name of
    // 20 characters comes as 0x42 and then 0x01: the 0x40 bit starts a new name with two parts
    // expected, and each part taken lowers expected until it is 0.
    void take(const std::vector<std::uint8_t>& b, std::size_t at)
    {
        const int order = b[at] & 0x1F;
        if (b[at] & 0x40) {
            clear();
            started = true;
            parts = order;
            expected = order;
            sum = b[at + 13];
            units.assign(std::size_t(order) * 13, 0xFFFF);
        }
        // A part out of order, or with another checksum, drops all that was gathered. Parts are
        // then ignored until one with the 0x40 bit starts afresh, and the file goes by its short
        // name.
        if (!started || order != expected || order == 0 || b[at + 13] != sum) {
            clear();
            return;
        }
        // The 13 characters lie in three runs of 5, 6 and 2, around the attribute, type, checksum
        // and cluster fields.
        static const std::size_t places[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
        for (std::size_t i = 0; i < 13; ++i)
            units[std::size_t(order - 1) * 13 + i] = std::uint16_t(get16(b, at + places[i]));
        --expected;
    }
    // The checksum ties the long name to the short entry after it, so parts left over from some
    // other file are not taken for this one's name.
    bool complete(std::uint8_t shortsum) const { return started && expected == 0 && sum == shortsum; }
};

// Splits the packed fields; seconds are stored halved. The time 0x6DAF is 13:45:30. Nothing is
// checked here, so a month or day of 0 passes through.
Stamp stampof(std::uint32_t date, std::uint32_t time)
{
    Stamp s;
    s.year = 1980 + int(date >> 9);
    s.month = int(date >> 5 & 15);
    s.day = int(date & 31);
    s.hour = int(time >> 11);
    s.minute = int(time >> 5 & 63);
    s.second = int(time & 31) * 2;
    return s;
}

std::string namelist(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

} // namespace

// Starts by emptying the object, so a failed load leaves no disk at all. Results gather in locals
// and move to the members at the end.
std::string Disk::load(std::vector<std::uint8_t> bytes)
{
    *this = Disk{};
    std::vector<File> found;
    std::map<std::string, std::size_t> names; // each name a file is found by, in lower case
    std::string label;
    Layout l;
    std::string why = readlayout(bytes, l);
    if (!why.empty())
        return why;

    // Which file holds each cluster (index + 1), to find loops and clusters
    // that two files share.
    std::vector<std::uint32_t> owner(std::size_t(l.clustercount) + 2, 0);
    // Clusters are numbered from 2, so a disk with 713 of them ends at 714. This is why owner has
    // two elements more than there are clusters.
    const std::uint32_t last = l.clustercount + 1;
    // Walks one chain, marks each cluster with id and adds up in held the bytes the chain can
    // store. Each round claims an unclaimed cluster or returns, so even a damaged table cannot
    // keep it running.
    auto follow = [&](const std::string& name, std::uint32_t first, std::uint32_t id, std::uint64_t& held) {
        held = 0;
        std::uint32_t c = first;
        for (;;) {
            // Comes before the look at owner[c], which would otherwise be indexed out of range.
            if (c < 2 || c > last)
                return (c == first ? name + " starts at cluster " : name + "'s cluster chain reaches cluster ") +
                       std::to_string(c) + ", outside the disk's clusters 2 to " + std::to_string(last);
            if (owner[c] == id)
                return name + "'s cluster chain runs in a loop at cluster " + std::to_string(c);
            if (owner[c] != 0)
                return name + " shares cluster " + std::to_string(c) + " with " + found[owner[c] - 1].name;
            owner[c] = id;
            held += l.clusterbytes();
            const std::uint32_t next = fatentry(bytes, l, c);
            if (endschain(l, next))
                return std::string();
            // The entry of c itself is 0 here, so the message names c and not the next cluster. A
            // first cluster that is marked free is caught in the same way.
            if (next == 0)
                return name + "'s cluster chain reaches cluster " + std::to_string(c) +
                       ", which the allocation table marks free";
            if (badcluster(l, next))
                return name + "'s cluster chain reaches cluster " + std::to_string(c) +
                       ", which the allocation table marks bad";
            c = next;
        }
    };

    LongName longname;
    for (std::size_t slot = 0; slot < l.rootentries; ++slot) {
        const std::size_t at = l.rootoffset + slot * entrysize;
        const std::uint8_t first = bytes[at];
        const std::uint8_t attributes = bytes[at + 11];
        // A first byte of 0 means that neither this entry nor those after it have been used, so
        // the search ends.
        if (first == 0x00)
            break;
        if (first == deleted) {
            longname.clear();
            continue;
        }
        if ((attributes & 0x3F) == longnameattributes) {
            longname.take(bytes, at);
            continue;
        }
        // If there are several labels, the last one wins. Clearing the long name here and at
        // deleted entries means that its parts must directly precede their file, which
        // eraseentries relies on.
        if (attributes & labelattribute) {
            label = trimmed(bytes, at, 11);
            longname.clear();
            continue;
        }
        File f;
        std::string base = trimmed(bytes, at, 8);
        if (!base.empty() && base[0] == 0x05)
            base[0] = char(0xE5); // a name beginning with the byte E5
        const std::string extension = trimmed(bytes, at + 8, 3);
        f.name = extension.empty() ? base : base + "." + extension;
        if (longname.complete(namesum(bytes, at))) {
            f.longname = utf8(longname.units);
            f.longslots = std::size_t(longname.parts);
        } else if (bytes[at + 12] & 0x18) {
            // A short name in lower case, marked so by Windows and mtools.
            const std::string b = bytes[at + 12] & 0x08 ? lower(base) : base;
            // Bit 0x08 lowers the base and 0x10 the extension: SONG.MID with 0x08 alone shows as
            // song.MID.
            const std::string e = bytes[at + 12] & 0x10 ? lower(extension) : extension;
            f.longname = e.empty() ? b : b + "." + e;
        }
        longname.clear();
        f.slot = slot;
        f.directory = (attributes & directoryattribute) != 0;
        f.size = get32(bytes, at + 28);
        f.firstcluster = std::uint16_t(get16(bytes, at + 26));
        f.stamp = stampof(get16(bytes, at + 24), get16(bytes, at + 22));
        const std::string shown = "file " + f.name;
        if (f.directory && f.firstcluster == 0)
            return "folder " + f.name + " has no clusters";
        // The size field of a folder is not used; with 0 here the size checks below let folders
        // pass.
        if (f.directory)
            f.size = 0;
        if (f.size > 0 && f.firstcluster == 0)
            return shown + " has " + grouped(f.size) + " bytes but no clusters";
        // Files are found by their short or long name in any case: two
        // entries of one name would leave one of them out of reach.
        for (const std::string* n : {&f.name, &f.longname}) {
            // An empty long name means there is none. An empty short name is still entered, so two
            // nameless entries clash.
            if (n == &f.longname && n->empty())
                continue;
            const auto taken = names.emplace(lower(*n), found.size());
            // found.size() is the index this file is about to get. Meeting it in the map means the
            // file's own short and long names are alike but for case, which is no clash.
            if (!taken.second && taken.first->second != found.size()) {
                const File& other = found[taken.first->second];
                const std::string& spelled = lower(other.name) == taken.first->first ? other.name : other.longname;
                return "the root directory holds two entries " + (n->empty() ? "without a name" : "named " + *n) +
                       (spelled == *n ? std::string() : " (the other is " + spelled + ")");
            }
        }
        // Has to come before follow: the new size is this file's index + 1, the id that owner
        // stores, and 0 stays free to mean unclaimed.
        found.push_back(f);
        if (f.firstcluster != 0) {
            std::uint64_t held = 0;
            why = follow(f.directory ? "folder " + f.name : shown, f.firstcluster, std::uint32_t(found.size()), held);
            // Only a chain too short for the size is an error; one with clusters to spare is
            // accepted.
            if (why.empty() && f.size > held)
                why = shown + " has " + grouped(f.size) + " bytes, more than its clusters hold (" + grouped(held) + ")";
            if (!why.empty())
                return why;
        }
    }
    // Counts the clusters marked free in the table. Clusters in use that belong to no file are
    // neither counted nor reported.
    for (std::uint32_t c = 2; c <= last; ++c)
        if (fatentry(bytes, l, c) == 0)
            ++freeclusters_;
    files_ = std::move(found);
    label_ = std::move(label);
    layout_ = l;
    bytes_ = std::move(bytes);
    return "";
}

// Rounds up to whole clusters: with 1,024-byte clusters 1,025 bytes take 2,048, and 0 bytes take
// none. The test for 0 avoids a division by zero.
std::size_t Disk::footprint(std::size_t size) const
{
    const std::size_t cluster = layout_.clusterbytes();
    return cluster == 0 ? 0 : (size + cluster - 1) / cluster * cluster;
}

// Matches the short or long name in any case; load has made sure that at most one file fits. The
// pointer leads into files_, so it does not outlast a load or a successful add or remove.
const File* Disk::find(const std::string& name) const
{
    const std::string wanted = lower(name);
    for (const File& f : files_)
        if (lower(f.name) == wanted || (!f.longname.empty() && lower(f.longname) == wanted))
            return &f;
    return nullptr;
}

// The file must come from this disk as it is now, since its first cluster and size are used
// unchecked. out is emptied even when the call fails.
std::string Disk::read(const File& file, std::vector<std::uint8_t>& out) const
{
    out.clear();
    if (file.directory)
        return file.name + " is a folder";
    out.reserve(file.size);
    std::uint32_t c = file.firstcluster;
    // The chain was checked when the disk was read.
    while (out.size() < file.size) {
        // The last cluster is often used in part: 1,500 bytes in 1,024-byte clusters are taken as
        // 1,024 and then 476.
        const std::size_t take = std::min(layout_.clusterbytes(), std::size_t(file.size) - out.size());
        const auto from = bytes_.begin() + std::ptrdiff_t(clusteroffset(layout_, c));
        out.insert(out.end(), from, from + std::ptrdiff_t(take));
        c = fatentry(bytes_, layout_, c);
    }
    return "";
}

namespace {

void freechain(std::vector<std::uint8_t>& b, const Layout& l, std::uint32_t c)
{
    // An empty file has first cluster 0, so the loop does not run. The next cluster must be read
    // before the entry is cleared, or the rest of the chain would be lost.
    while (c >= 2 && c <= l.clustercount + 1) {
        const std::uint32_t next = fatentry(b, l, c);
        setfatentry(b, l, c, 0);
        if (endschain(l, next))
            break;
        c = next;
    }
}

void eraseentries(std::vector<std::uint8_t>& b, const Layout& l, const File& f)
{
    // The long-name parts sit directly before the short entry: with slot 5 and two parts, slots 3
    // to 5 are marked. Only the first byte of each changes.
    for (std::size_t s = f.slot - f.longslots; s <= f.slot; ++s)
        b[l.rootoffset + s * entrysize] = deleted;
}

} // namespace

// All or nothing: names, clusters and directory slots are checked for all the files before any new
// data is written, and the work is done on a copy.
std::string Disk::add(const std::vector<NewFile>& files, const Stamp& stamp, bool replace)
{
    const Layout& l = layout_;
    if (l.fatbits == 0)
        return "no disk has been read";
    std::set<std::string> names;
    std::vector<std::string> present;
    std::vector<const File*> replaced;
    for (const NewFile& n : files) {
        if (!isdosname(n.name))
            return n.name + " is not a DOS 8.3 name";
        if (!names.insert(n.name).second)
            return n.name + " is given twice";
        const auto old = std::find_if(files_.begin(), files_.end(), [&](const File& f) { return f.name == n.name; });
        if (old == files_.end())
            continue;
        if (old->directory)
            return n.name + " is a folder on the disk";
        // Gathered for all files before refusing, so that the message can list each one already
        // there.
        present.push_back(n.name);
        replaced.push_back(&*old);
    }
    if (!present.empty() && !replace)
        return (present.size() == 1 ? present[0] + " is" : namelist(present) + " are") + " already on the disk";

    std::vector<std::uint8_t> b = bytes_;
    // Frees the old files before counting room, so a full disk can still take a new version of the
    // same size. The pointers stay good because files_ is not touched until the end.
    for (const File* f : replaced) {
        freechain(b, l, f->firstcluster);
        eraseentries(b, l, *f);
    }

    // Room for the data.
    std::vector<std::uint32_t> freeclusters;
    for (std::uint32_t c = 2; c <= l.clustercount + 1; ++c)
        if (fatentry(b, l, c) == 0)
            freeclusters.push_back(c);
    std::size_t needed = 0;
    std::uint64_t neededbytes = 0;
    for (const NewFile& n : files) {
        // Each file is rounded up on its own: 1 byte and 1,500 bytes need 1 + 2 clusters of 1,024
        // bytes, so the message speaks of 3,072 bytes.
        needed += (n.bytes.size() + l.clusterbytes() - 1) / l.clusterbytes();
        neededbytes += footprint(n.bytes.size());
    }
    if (needed > freeclusters.size())
        return "not enough room on the disk: " + (files.size() == 1 ? files[0].name + " needs " : "the files need ") +
               grouped(neededbytes) + " bytes and " + grouped(std::uint64_t(freeclusters.size()) * l.clusterbytes()) +
               " are free";

    // Room in the root directory: every entry from the first never-used
    // one on is free.
    std::vector<std::size_t> freeslots;
    std::size_t end = l.rootentries;
    for (std::size_t s = 0; s < l.rootentries; ++s) {
        const std::uint8_t first = b[l.rootoffset + s * entrysize];
        if (first == 0x00) {
            end = s;
            break;
        }
        if (first == deleted)
            freeslots.push_back(s);
    }
    for (std::size_t s = end; s < l.rootentries; ++s)
        freeslots.push_back(s);
    if (freeslots.size() < files.size())
        return "the root directory is full: it has room for " + std::to_string(freeslots.size()) +
               (freeslots.size() == 1 ? " more file, not " : " more files, not ") + std::to_string(files.size()) +
               " (it holds " + std::to_string(l.rootentries) + " entries)";
    // load stops at the first entry that begins with 0. Once new files fill slots from end on, the
    // slot after them must begin with 0 too, or old bytes there would be read as entries.
    std::fill(b.begin() + std::ptrdiff_t(l.rootoffset + end * entrysize),
              b.begin() + std::ptrdiff_t(l.rootoffset + std::size_t(l.rootentries) * entrysize), 0);

    // Clamping keeps each value inside its bits: 2107 is 1980 + 127, the most that seven bits
    // hold.
    const std::uint32_t date = std::uint32_t(std::clamp(stamp.year, 1980, 2107) - 1980) << 9 |
                               std::uint32_t(std::clamp(stamp.month, 1, 12)) << 5 |
                               std::uint32_t(std::clamp(stamp.day, 1, 31));
    const std::uint32_t time = std::uint32_t(std::clamp(stamp.hour, 0, 23)) << 11 |
                               std::uint32_t(std::clamp(stamp.minute, 0, 59)) << 5 |
                               std::uint32_t(std::clamp(stamp.second, 0, 59) / 2);
    std::size_t nextcluster = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const NewFile& n = files[i];
        // An empty file gets a count of 0, so it takes no cluster and its first cluster stays 0,
        // which load accepts for size 0.
        const std::size_t count = (n.bytes.size() + l.clusterbytes() - 1) / l.clusterbytes();
        std::uint32_t first = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint32_t c = freeclusters[nextcluster + k];
            if (k == 0)
                first = c;
            // Links each cluster to the next one picked, which need not be its neighbour: with 5,
            // 9 and 10 free, 5 points to 9, 9 to 10, and 10 gets the end mark.
            setfatentry(b, l, c, k + 1 < count ? freeclusters[nextcluster + k + 1] : endmark(l));
            const std::size_t from = k * l.clusterbytes();
            const std::size_t take = std::min(l.clusterbytes(), n.bytes.size() - from);
            const auto to = b.begin() + std::ptrdiff_t(clusteroffset(l, c));
            std::copy(n.bytes.begin() + std::ptrdiff_t(from), n.bytes.begin() + std::ptrdiff_t(from + take), to);
            // Clears the rest of the last cluster, so no bytes of an earlier file stay behind the
            // new data.
            std::fill(to + std::ptrdiff_t(take), to + std::ptrdiff_t(l.clusterbytes()), 0);
        }
        nextcluster += count;

        const std::size_t at = l.rootoffset + freeslots[i] * entrysize;
        // Wipes what a deleted entry left in the slot, such as the lower-case bits that load would
        // apply to the new name.
        std::fill(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + entrysize), 0);
        const std::size_t dot = n.name.find('.');
        const std::string base = n.name.substr(0, dot);
        const std::string extension = dot == std::string::npos ? "" : n.name.substr(dot + 1);
        // The name is stored without its dot and padded with spaces, so SONG.MID becomes "SONG
        // MID". The copies below rely on isdosname for a base of at most 8 characters and an
        // extension of at most 3.
        for (std::size_t k = 0; k < 11; ++k)
            b[at + k] = ' ';
        std::copy(base.begin(), base.end(), b.begin() + std::ptrdiff_t(at));
        std::copy(extension.begin(), extension.end(), b.begin() + std::ptrdiff_t(at + 8));
        b[at + 11] = archiveattribute;
        put16(b, at + 14, time); // made
        put16(b, at + 16, date);
        put16(b, at + 18, date); // last read
        put16(b, at + 22, time); // last written
        put16(b, at + 24, date);
        put16(b, at + 26, first);
        put32(b, at + 28, std::uint32_t(n.bytes.size()));
    }
    Disk changed;
    // Runs the full checks of load on the edited copy; this object changes only if they pass.
    const std::string why = changed.load(std::move(b));
    if (!why.empty())
        return "the disk came out damaged (" + why + "); it is left as it was";
    *this = std::move(changed);
    return "";
}

std::string Disk::remove(const std::vector<std::string>& names)
{
    std::vector<const File*> going;
    std::vector<std::string> missing;
    for (const std::string& name : names) {
        const File* f = find(name);
        if (!f) {
            missing.push_back(name);
            continue;
        }
        // A folder ends the call at once, while missing names are gathered and reported together.
        // In both cases nothing has been removed yet.
        if (f->directory)
            return f->name + " is a folder (folders are not removed)";
        // One file may be given twice, or by both its short and its long name; it is to be freed
        // once.
        if (std::find(going.begin(), going.end(), f) == going.end())
            going.push_back(f);
    }
    if (!missing.empty())
        return (missing.size() == 1 ? "no file " : "no files ") + namelist(missing) + " on the disk";
    std::vector<std::uint8_t> b = bytes_;
    for (const File* f : going) {
        freechain(b, layout_, f->firstcluster);
        eraseentries(b, layout_, *f);
    }
    Disk changed;
    const std::string why = changed.load(std::move(b));
    if (!why.empty())
        return "the disk came out damaged (" + why + "); it is left as it was";
    *this = std::move(changed);
    return "";
}

} // namespace fatdisk
