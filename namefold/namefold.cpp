/*
 * Turns text in UTF-8, Latin-1 or a mix of both into printable ASCII names of limited length. The
 * text is decoded one character at a time; each is kept, replaced through the fold table or
 * dropped, and the result is then cut, and emptied if only spaces remain. For a file, the name is
 * first taken out of the path, still undecoded.
 */
#include "namefold/namefold.h"

#include "foldtable.h"

namespace namefold {

namespace {

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The character that starts at text[i] and how many bytes it takes: a
// well-formed UTF-8 sequence, or else the byte as a Latin-1 character.
char32_t readcharacter(std::string_view text, std::size_t i, std::size_t& length)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    length = 1;
    std::size_t need = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        if (lead == 0xE0)
            low = 0xA0; // shortest form
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0)
            low = 0x90; // shortest form
        else if (lead == 0xF4)
            high = 0x8F; // at most U+10FFFF
    }
    // The size test comes first so that byte(1) is not read past the end. With E2 82 at the end,
    // need is 2 and 2 bytes are left, so E2 is returned alone and 82 is read next.
    if (need == 0 || text.size() - i <= need || byte(1) < low || byte(1) > high)
        return lead;
    // Keeps the payload bits of the lead byte: C3 BC gives 3, then 3 << 6 | 3C = FC.
    char32_t code = lead & (0x3F >> need);
    for (std::size_t k = 1; k <= need; ++k) {
        if (!continuation(byte(k)))
            return lead;
        code = (code << 6) | (byte(k) & 0x3F);
    }
    length = need + 1;
    return code;
}

} // namespace

std::string toascii(std::string_view text)
{
    std::string ascii;
    ascii.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        const char32_t c = readcharacter(text, i, length);
        i += length;
        if (c >= 0x20 && c <= 0x7E)
            ascii += static_cast<char>(c);
        else if (c >= foldtablefirst && c < foldtablefirst + foldtablesize)
            ascii += foldtable[c - foldtablefirst];
    }
    return ascii;
}

std::string cut(std::string_view ascii, std::size_t length)
{
    return std::string(ascii.substr(0, length));
}

bool isblank(std::string_view ascii)
{
    return ascii.find_first_not_of(' ') == std::string_view::npos;
}

std::string songname(std::string_view text, std::size_t length)
{
    // Folding comes before cutting because one character can become two letters; the blank test
    // comes last because cutting can leave only spaces.
    std::string name = cut(toascii(text), length);
    if (isblank(name))
        name.clear();
    return name;
}

std::string_view stem(std::string_view path, Separators separators)
{
    const std::size_t slash =
        path.find_last_of(separators == Separators::slashorbackslash ? std::string_view("/\\") : std::string_view("/"));
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A dot in first place belongs to the name, so ".mid" stays whole.
    if (dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    return name;
}

std::string songnamefromfile(std::string_view path, std::size_t length, Separators separators)
{
    return songname(stem(path, separators), length);
}

} // namespace namefold
