/*
 * Turns arbitrary file names into distinct 8.3 names and checks whether a name already has that
 * form. Each name is split into a filtered base and extension, with the base left uncut because
 * its final length depends on whether it needs a number. The list is then handled in passes: work
 * out and count the plain names, reserve those that occur once, and only then hand out numbers.
 * Nothing is kept between calls, so results of separate calls can be alike.
 */
#include "fatdisk/dosname.h"

#include "namefold/namefold.h"

#include <array>
#include <cstring>
#include <set>
#include <utility>

namespace fatdisk {

namespace {

bool allowed(char c)
{
    // strchr also matches the terminating zero of its string, so '\0' has to be ruled out first.
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c != '\0' && std::strchr(dospunctuation, c));
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// The allowed characters of folded ASCII text, in upper case.
std::string keep(const std::string& ascii)
{
    std::string out;
    for (char c : ascii) {
        c = upper(c);
        if (allowed(c))
            out += c;
    }
    return out;
}

bool devicename(const std::string& base)
{
    static const std::array<const char*, 4> plain = {"CON", "PRN", "AUX", "NUL"};
    for (const char* d : plain)
        if (base == d)
            return true;
    // The size test comes first: "COM1" matches, while "COM" and "COM10" are ordinary names.
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '1' &&
           base[3] <= '9';
}

struct Parts {
    std::string base; // allowed characters, not yet cut
    std::string extension; // cut to 3
};

Parts split(const std::string& name)
{
    // The extension is found before folding: a name of letters that all
    // fold away keeps its extension.
    const std::size_t dot = name.rfind('.');
    Parts p;
    // A leading dot does not start an extension: ".sng" gives the base "SNG" and no extension.
    if (dot == std::string::npos || dot == 0) {
        p.base = keep(namefold::toascii(name));
    } else {
        p.base = keep(namefold::toascii(name.substr(0, dot)));
        p.extension = keep(namefold::toascii(name.substr(dot + 1))).substr(0, 3);
    }
    if (p.base.empty())
        p.base = "SONG";
    if (devicename(p.base.substr(0, 8)))
        p.base = "_" + p.base;
    return p;
}

std::string joined(const std::string& base, const std::string& extension)
{
    return extension.empty() ? base : base + "." + extension;
}

} // namespace

std::vector<std::string> dosnames(const std::vector<std::string>& names)
{
    std::vector<Parts> parts;
    parts.reserve(names.size());
    for (const std::string& n : names)
        parts.push_back(split(n));
    // How many names give each plain 8.3 name.
    std::vector<std::string> plain;
    plain.reserve(parts.size());
    std::multiset<std::string> counts;
    for (const Parts& p : parts) {
        plain.push_back(joined(p.base.substr(0, 8), p.extension));
        counts.insert(plain.back());
    }
    // Every result given so far or still to come unchanged, so that a
    // numbered name never meets a plain one.
    std::set<std::string> taken;
    for (const std::string& n : plain)
        if (counts.count(n) == 1)
            taken.insert(n);
    std::vector<std::string> out;
    out.reserve(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (counts.count(plain[i]) == 1) {
            out.push_back(plain[i]);
            continue;
        }
        // Numbers restart at 1 for each name and skip those taken, so different plain names share
        // one run: two SONGBOOK and two SONGBOAT become SONGBO~1 to SONGBO~4.
        for (unsigned number = 1;; ++number) {
            const std::string tail = "~" + std::to_string(number);
            // The tail's length sets the cut: "~1" leaves 6 characters of the base, "~10" leaves
            // 5.
            const std::string candidate = joined(parts[i].base.substr(0, 8 - tail.size()) + tail, parts[i].extension);
            if (taken.insert(candidate).second) {
                out.push_back(candidate);
                break;
            }
        }
    }
    return out;
}

std::string dosname(const std::string& name)
{
    return dosnames({name}).front();
}

bool isdosname(const std::string& name)
{
    // The first dot is taken here, unlike in split(); a second one fails the loop below, since a
    // dot is not an allowed character.
    const std::size_t dot = name.find('.');
    const std::size_t baselength = dot == std::string::npos ? name.size() : dot;
    if (baselength < 1 || baselength > 8)
        return false;
    if (dot != std::string::npos && (name.size() - dot - 1 < 1 || name.size() - dot - 1 > 3))
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (i != dot && !allowed(name[i]))
            return false;
    return true;
}

} // namespace fatdisk
