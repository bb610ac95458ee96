// A strict little JSON parser for tests: proves that output is valid JSON
// and lets assertions walk it by field name.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace songtest {

struct Json {
    enum Type { null, boolean, number, string, array, object } type = null;
    bool b = false;
    double n = 0;
    std::string s;
    std::vector<Json> items;
    std::map<std::string, Json> fields;
    std::vector<std::string> order; // field names in the order written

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
    void space()
    {
        while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\n' || t_[i_] == '\t' || t_[i_] == '\r'))
            ++i_;
    }
    bool literal(const char* word)
    {
        std::string w(word);
        if (t_.compare(i_, w.size(), w) != 0)
            return false;
        i_ += w.size();
        return true;
    }
    bool str(std::string& out)
    {
        if (t_[i_] != '"')
            return false;
        for (++i_; i_ < t_.size(); ++i_) {
            unsigned char c = static_cast<unsigned char>(t_[i_]);
            if (c == '"') {
                ++i_;
                return true;
            }
            if (c < 0x20 || c >= 0x80)
                return false; // the writer escapes everything else
            if (c != '\\') {
                out += char(c);
                continue;
            }
            if (++i_ >= t_.size())
                return false;
            char e = t_[i_];
            if (e == 'u') {
                if (i_ + 4 >= t_.size())
                    return false;
                unsigned code = std::stoul(t_.substr(i_ + 1, 4), nullptr, 16);
                out += code < 0x80 ? char(code) : '?';
                i_ += 4;
            } else if (e == '"' || e == '\\' || e == '/') {
                out += e;
            } else if (e == 'n') {
                out += '\n';
            } else {
                return false;
            }
        }
        return false;
    }
    bool value(Json& v, int depth)
    {
        space();
        if (i_ >= t_.size() || depth > 64)
            return false;
        char c = t_[i_];
        if (c == '{') {
            v.type = Json::object;
            ++i_;
            space();
            if (i_ < t_.size() && t_[i_] == '}')
                return ++i_, true;
            for (;;) {
                space();
                std::string key;
                if (i_ >= t_.size() || !str(key) || v.fields.count(key))
                    return false;
                space();
                if (i_ >= t_.size() || t_[i_++] != ':')
                    return false;
                if (!value(v.fields[key], depth + 1))
                    return false;
                v.order.push_back(key);
                space();
                if (i_ >= t_.size())
                    return false;
                if (t_[i_] == '}')
                    return ++i_, true;
                if (t_[i_++] != ',')
                    return false;
            }
        }
        if (c == '[') {
            v.type = Json::array;
            ++i_;
            space();
            if (i_ < t_.size() && t_[i_] == ']')
                return ++i_, true;
            for (;;) {
                v.items.emplace_back();
                if (!value(v.items.back(), depth + 1))
                    return false;
                space();
                if (i_ >= t_.size())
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
        if (literal("null"))
            return true;
        std::size_t start = i_;
        if (t_[i_] == '-')
            ++i_;
        while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9')
            ++i_;
        if (i_ == start || (t_[start] == '-' && i_ == start + 1))
            return false;
        v.type = Json::number;
        v.n = std::stod(t_.substr(start, i_ - start));
        return true;
    }

    const std::string& t_;
    std::size_t i_ = 0;
};

} // namespace songtest
