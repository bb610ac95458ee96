// A strict reader of the XML that sngdump writes, for the tests: elements
// with attributes and text, and whether the document is well-formed (one
// root, every element closed in order, attribute values quoted, only the
// five named entities and character references, characters XML allows).
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace xmltest {

// An element owns its children, so the whole tree lives as long as the root that parse returns.
// The pointers that find and all hand out point into that tree and must not outlive it.
struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
    // The pieces around child elements run together: x, a child and then y give "xy", so where the
    // child stood cannot be told from the text.
    std::string text; // the character data directly inside, references resolved
    std::vector<std::unique_ptr<Element>> children;

    // Every element below this one (and this one) with that name, in order.
    void find(const std::string& wanted, std::vector<const Element*>& out) const
    {
        // The element itself goes in before its children are searched, which gives the order of
        // the start tags in the document.
        if (name == wanted)
            out.push_back(this);
        for (const auto& c : children)
            c->find(wanted, out);
    }
    std::vector<const Element*> all(const std::string& wanted) const
    {
        std::vector<const Element*> out;
        find(wanted, out);
        return out;
    }
    // A missing attribute and an empty one both give an empty string. A test that must tell them
    // apart has to look in attributes.
    std::string attr(const std::string& key) const
    {
        auto it = attributes.find(key);
        return it == attributes.end() ? std::string() : it->second;
    }
};

// A recursive descent over one string, with at_ as the only cursor. Neither at_ nor error_ is set
// back, so a Parser serves for one call of parse. It keeps a reference to the text, which must
// outlive it.
class Parser {
public:
    explicit Parser(const std::string& text) : s_(text) {}

    // The root element, or null with error() saying where the document is
    // not well-formed.
    std::unique_ptr<Element> parse()
    {
        // The declaration is optional and is skipped up to its closing mark; without it, reading
        // begins at offset 0.
        if (s_.compare(0, 5, "<?xml") == 0) {
            const std::size_t end = s_.find("?>");
            if (end == std::string::npos)
                return fail("unclosed XML declaration");
            at_ = end + 2;
        }
        skipspace();
        auto root = element();
        // element has already recorded the reason, so nothing is added here.
        if (!root)
            return nullptr;
        skipspace();
        // Only white space may follow the root, which is how a second root element is refused.
        if (at_ != s_.size())
            return fail("content after the root element");
        return root;
    }
    const std::string& error() const { return error_; }

private:
    // Keeps the first reason only, the one nearest the fault, with the offset reached by then. It
    // returns null so that callers can report and leave in one statement.
    std::unique_ptr<Element> fail(const std::string& why)
    {
        if (error_.empty())
            error_ = why + " at offset " + std::to_string(at_);
        return nullptr;
    }
    void skipspace()
    {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\t' || s_[at_] == '\r'))
            ++at_;
    }
    static bool namechar(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == ':' || c == '.';
    }
    // Gives an empty string, and does not move, if no name character stands at the cursor. The
    // callers have to check for that.
    std::string name()
    {
        const std::size_t from = at_;
        while (at_ < s_.size() && namechar(s_[at_]))
            ++at_;
        return s_.substr(from, at_ - from);
    }
    // Character data up to `stop`, with references resolved; false on a
    // bad reference or character.
    bool chars(char stop, std::string& out)
    {
        // Stops in front of the stop character without consuming it. The end of the text also ends
        // the loop and returns true, so callers must check at_ before they look at the next
        // character.
        while (at_ < s_.size() && s_[at_] != stop && !(stop == '<' && s_[at_] == '<')) {
            // Unsigned, so that the bytes of UTF-8 characters above 0x7F do not count as negative
            // and fail the test for control characters.
            const unsigned char c = static_cast<unsigned char>(s_[at_]);
            // A '<' can only get here from an attribute value, since in element text it is the
            // stop character.
            if (c == '<' || (c < 0x20 && c != '\n' && c != '\t' && c != '\r'))
                return false;
            if (c != '&') {
                out += char(c);
                ++at_;
                continue;
            }
            const std::size_t end = s_.find(';', at_);
            if (end == std::string::npos)
                return false;
            // The part between '&' and ';', such as "amp" or "#x41".
            const std::string ref = s_.substr(at_ + 1, end - at_ - 1);
            static const std::map<std::string, std::string> named = {
                {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
            if (named.count(ref)) {
                out += named.at(ref);
            } else if (ref.size() > 2 && ref[0] == '#' && ref[1] == 'x') {
                const unsigned long code = std::stoul(ref.substr(2), nullptr, 16);
                if (code < 0x20 && code != 0x9 && code != 0xA && code != 0xD)
                    return false;
                out += "?"; // the character itself does not matter here
            } else if (ref.size() > 1 && ref[0] == '#') {
                // As with hexadecimal references, a decimal one leaves a question mark in the
                // text, so tests cannot compare the character it stands for.
                out += "?";
            } else {
                return false;
            }
            at_ = end + 1;
        }
        return true;
    }
    // Expects the cursor on the '<' of a start tag and leaves it just behind the element's end, so
    // that the caller can go on from there.
    std::unique_ptr<Element> element()
    {
        if (at_ >= s_.size() || s_[at_] != '<')
            return fail("an element expected");
        ++at_;
        auto e = std::make_unique<Element>();
        e->name = name();
        if (e->name.empty())
            return fail("an element without a name");
        for (;;) {
            // Remembered to see whether white space was skipped: a="1"b="2" is refused, while the
            // end of the tag, tested first, needs no space before it.
            const std::size_t before = at_;
            skipspace();
            if (at_ >= s_.size())
                return fail("end of the document inside a tag");
            if (s_.compare(at_, 2, "/>") == 0) {
                at_ += 2;
                return e;
            }
            if (s_[at_] == '>') {
                ++at_;
                break;
            }
            if (at_ == before)
                return fail("no space before an attribute");
            const std::string key = name();
            if (key.empty() || at_ + 1 >= s_.size() || s_[at_] != '=' || s_[at_ + 1] != '"')
                return fail("an attribute without a quoted value");
            at_ += 2;
            std::string value;
            // The second test catches a value whose closing quote is missing, for which chars
            // returns true at the end of the text.
            if (!chars('"', value) || at_ >= s_.size())
                return fail("a bad attribute value");
            ++at_;
            // emplace does not replace an existing entry and reports that through second, which
            // shows the repeated attribute.
            if (!e->attributes.emplace(key, value).second)
                return fail("attribute " + key + " twice");
        }
        // Each round takes the text up to the next '<', then either the end tag, which finishes
        // the element, or a child.
        for (;;) {
            if (!chars('<', e->text))
                return fail("bad character data");
            if (at_ >= s_.size())
                return fail("element " + e->name + " not closed");
            // Has to come before the call for a child, as both begin with '<'.
            if (s_.compare(at_, 2, "</") == 0) {
                at_ += 2;
                // Comparing with this element's own name is what enforces the nesting: in
                // <a><b></a> the inner call meets the end tag of a and fails.
                if (name() != e->name || at_ >= s_.size() || s_[at_] != '>')
                    return fail("element " + e->name + " closed by another");
                ++at_;
                return e;
            }
            // One level of recursion for each level of nesting.
            auto child = element();
            if (!child)
                return nullptr;
            e->children.push_back(std::move(child));
        }
    }

    const std::string& s_;
    std::size_t at_ = 0;
    std::string error_;
};

} // namespace xmltest
