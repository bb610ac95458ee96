#include "jsontext/jsonstring.h"

#include <cstdint>
#include <cstdio>

namespace jsontext {

namespace {

// The length of the valid UTF-8 character at s[i] and its code point, or 0
// when the bytes there are no valid character (overlong forms, surrogates
// and values past U+10FFFF included).
std::size_t utf8char(const std::string& s, std::size_t i, std::uint32_t& code)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    std::size_t length;
    std::uint32_t least;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07u, least = 0x10000;
    } else {
        return 0;
    }
    if (s.size() - i < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char c = byte(i + k);
        if ((c & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (c & 0x3Fu);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

void escape(std::string& q, std::uint32_t code)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(code));
    q += buf;
}

// The text with control characters and bytes of no character escaped,
// and with `quote`, " and \ too.
std::string escaped(const std::string& text, bool quote)
{
    std::string q;
    q.reserve(text.size() + (quote ? 2 : 0));
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t code = 0;
        const std::size_t length = utf8char(text, i, code);
        if (length == 0) {
            escape(q, static_cast<unsigned char>(text[i])); // a byte of no character: Latin-1
            ++i;
            continue;
        }
        if (quote && (code == '"' || code == '\\')) {
            q += '\\';
            q += static_cast<char>(code);
        } else if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
            escape(q, code);
        } else {
            q.append(text, i, length);
        }
        i += length;
    }
    return q;
}

} // namespace

std::string quoted(const std::string& text)
{
    return "\"" + escaped(text, true) + "\"";
}

std::string printable(const std::string& text)
{
    return escaped(text, false);
}

} // namespace jsontext
