// A strict JSON parser for tests (RFC 8259): proves that output is valid
// JSON and lets assertions walk it by field name. Strings must be valid
// UTF-8 without raw control characters; escapes, \u ones with surrogate
// pairs too, are decoded into UTF-8. Numbers follow JSON's grammar (no
// leading zeros, no "+", no trailing "."). Duplicate field names and
// trailing bytes are errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// Parses JSON text by recursive descent into a tree of nodes that assertions can index by field
// name or position. One cursor moves forward through the text and is never reset; each parsing
// step takes over where the last stopped, and the first false ends the whole parse, so a tree from
// a failed parse is only partly filled. A node's type tells which of its other members hold data.
// Nodes must start out fresh, since the parser adds to them and relies on their defaults.
struct Json {
    enum Type { null, boolean, number, string, array, object } type = null;
    bool b = false;
    double n = 0;
    std::string s;
    std::vector<Json> items;
    std::map<std::string, Json> fields;
    std::vector<std::string> order; // field names in the order written

    // An absent field gives a shared null node instead of an error, so chained lookups such as
    // v["a"]["b"] need no checks between them. A field written as null looks the same; has() tells
    // the two apart.
    const Json& operator[](const std::string& key) const
    {
        static const Json missing;
        auto it = fields.find(key);
        return it == fields.end() ? missing : it->second;
    }
    const Json& operator[](std::size_t i) const
    {
        static const Json missing;
        return i < items.size() ? items[i] : missing;
    }
    bool has(const std::string& key) const { return fields.count(key) != 0; }
};

// Keeps a reference to the text, not a copy, so the string must outlive the parser. The cursor
// never passes the end of the text, which keeps the subtractions from t_.size() below from
// wrapping around.
class JsonParser {
public:
    explicit JsonParser(const std::string& text) : t_(text) {}

    // Parses the whole text; false on any syntax error or trailing bytes.
    bool parse(Json& out)
    {
        if (!value(out, 0))
            return false;
        space();
        return i_ == t_.size();
    }

private:
    bool more() const { return i_ < t_.size(); }
    // Unsigned, because bytes from 0x80 up would be negative where char is signed and fail the
    // range comparisons.
    unsigned char at(std::size_t k) const { return static_cast<unsigned char>(t_[k]); }

    void space()
    {
        while (more() && (t_[i_] == ' ' || t_[i_] == '\n' || t_[i_] == '\t' || t_[i_] == '\r'))
            ++i_;
    }
    // Moves the cursor only on a full match, so value() can try one word after another. What
    // follows the word is left to the caller: "truex" matches here and fails at the "x".
    bool literal(const char* word)
    {
        std::string w(word);
        if (t_.compare(i_, w.size(), w) != 0)
            return false;
        i_ += w.size();
        return true;
    }
    // The lead byte carries the top bits and each later byte six more: 0x20AC becomes E2 82 AC.
    static void utf8(std::uint32_t code, std::string& out)
    {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    bool hex4(std::uint32_t& code)
    {
        if (t_.size() - i_ < 4)
            return false;
        code = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = t_[i_++];
            code <<= 4;
            if (c >= '0' && c <= '9')
                code |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                code |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                code |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }
    // One raw UTF-8 character, validated, copied to `out`.
    bool rawchar(std::string& out)
    {
        const unsigned char lead = at(i_);
        std::size_t length;
        std::uint32_t code, least;
        // C0 and C1 could only start overlong forms, and F5 and above only codes past 0x10FFFF, so
        // neither is accepted as a lead byte.
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2, code = lead & 0x1Fu, least = 0x80;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3, code = lead & 0x0Fu, least = 0x800;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4, code = lead & 0x07u, least = 0x10000;
        else
            return false;
        if (t_.size() - i_ < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((at(i_ + k) & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (at(i_ + k) & 0x3Fu);
        }
        // `least` catches overlong forms: E0 80 80 decodes to 0, below 0x800. The other tests
        // catch F4 90 80 80, which is 0x110000, and surrogates encoded directly.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        out.append(t_, i_, length);
        i_ += length;
        return true;
    }
    bool str(std::string& out)
    {
        if (!more() || t_[i_] != '"')
            return false;
        ++i_;
        while (more()) {
            const unsigned char c = at(i_);
            if (c == '"') {
                ++i_;
                return true;
            }
            // A line break or tab inside a string must be written as an escape.
            if (c < 0x20)
                return false;
            // rawchar() needs the cursor still on the lead byte, so this comes before the
            // increment.
            if (c >= 0x80) {
                if (!rawchar(out))
                    return false;
                continue;
            }
            ++i_;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (!more())
                return false;
            const char e = t_[i_++];
            switch (e) {
            case '"': case '\\': case '/': out += e; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                std::uint32_t code;
                if (!hex4(code))
                    return false;
                if (code >= 0xDC00 && code <= 0xDFFF)
                    return false; // a low surrogate alone
                if (code >= 0xD800 && code <= 0xDBFF) {
                    std::uint32_t low;
                    if (!literal("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    // Each half gives ten bits: D83D and DE00 make 0x10000 + 0xF400 + 0x200 =
                    // 0x1F600.
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                utf8(code, out);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }
    bool digits()
    {
        const std::size_t start = i_;
        while (more() && t_[i_] >= '0' && t_[i_] <= '9')
            ++i_;
        return i_ > start;
    }
    bool number(Json& v)
    {
        const std::size_t start = i_;
        if (more() && t_[i_] == '-')
            ++i_;
        // A leading zero stands alone: of "012" only "0" is taken, and the caller then fails on
        // the "1".
        if (more() && t_[i_] == '0')
            ++i_;
        else if (!digits())
            return false;
        if (more() && t_[i_] == '.') {
            ++i_;
            if (!digits())
                return false;
        }
        if (more() && (t_[i_] == 'e' || t_[i_] == 'E')) {
            ++i_;
            if (more() && (t_[i_] == '+' || t_[i_] == '-'))
                ++i_;
            if (!digits())
                return false;
        }
        v.type = Json::number;
        // The grammar was checked above, so strtod() gets only text in JSON's form, without the
        // hexadecimal or "inf" spellings it would also take.
        v.n = std::strtod(t_.substr(start, i_ - start).c_str(), nullptr);
        return true;
    }
    bool value(Json& v, int depth)
    {
        space();
        // The limit bounds the recursion: 64 arrays around a number pass, as the number is at
        // depth 64, while one more array fails.
        if (!more() || depth > 64)
            return false;
        const char c = t_[i_];
        if (c == '{') {
            v.type = Json::object;
            ++i_;
            space();
            if (more() && t_[i_] == '}')
                return ++i_, true;
            for (;;) {
                space();
                std::string key;
                // The check must come before v.fields[key] below, which creates the entry and
                // would make a second value land in the first one's node.
                if (!str(key) || v.fields.count(key))
                    return false;
                space();
                if (!more() || t_[i_++] != ':')
                    return false;
                if (!value(v.fields[key], depth + 1))
                    return false;
                v.order.push_back(key);
                space();
                if (!more())
                    return false;
                if (t_[i_] == '}')
                    return ++i_, true;
                // After a comma the loop demands another key, so {"a":1,} fails.
                if (t_[i_++] != ',')
                    return false;
            }
        }
        if (c == '[') {
            v.type = Json::array;
            ++i_;
            space();
            if (more() && t_[i_] == ']')
                return ++i_, true;
            for (;;) {
                v.items.emplace_back();
                // The reference to the new item stays valid during the call, which adds only to
                // that item's own members.
                if (!value(v.items.back(), depth + 1))
                    return false;
                space();
                if (!more())
                    return false;
                if (t_[i_] == ']')
                    return ++i_, true;
                if (t_[i_++] != ',')
                    return false;
            }
        }
        if (c == '"') {
            v.type = Json::string;
            return str(v.s);
        }
        if (literal("true")) {
            v.type = Json::boolean;
            v.b = true;
            return true;
        }
        if (literal("false")) {
            v.type = Json::boolean;
            return true;
        }
        // Type is left at its default, null.
        if (literal("null"))
            return true;
        // Anything not recognised above ends up here, such as the "]" after a trailing comma, and
        // fails for lack of a digit.
        return number(v);
    }

    const std::string& t_;
    std::size_t i_ = 0;
};

} // namespace testsupport
