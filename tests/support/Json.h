// A small JSON reader for tests that read back what the program writes (the glTF document).
// Throws std::runtime_error on text that is not JSON.
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kwtest {

// Parses JSON text by recursive descent into a tree of nodes that own their children, so the
// result outlives the text it came from. A single cursor moves forward over the text: the next
// character that isn't blank decides the kind of value, and arrays and objects call the same
// function again for what they contain. A node leaves the fields its kind doesn't use at their
// defaults, and indexing a node of the wrong kind throws instead of returning a default.
struct Json {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool flag = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> members;

    const Json &operator[](const std::string &key) const {
        const auto it = members.find(key);
        if (kind != Kind::Object || it == members.end()) throw std::runtime_error("no member " + key);
        return it->second;
    }
    const Json &operator[](std::size_t i) const {
        if (kind != Kind::Array || i >= items.size())
            throw std::runtime_error("no item " + std::to_string(i));
        return items[i];
    }
    bool has(const std::string &key) const { return kind == Kind::Object && members.count(key) != 0; }
    // Scalars and null have no members, so their size is 0.
    std::size_t size() const { return kind == Kind::Array ? items.size() : members.size(); }
    std::size_t index() const { return static_cast<std::size_t>(number); }
};

// Holds only a view, so the text must stay alive until parse() returns.
class JsonReader {
  public:
    static Json parse(std::string_view text) {
        JsonReader r(text);
        Json j = r.value();
        r.space();
        // Blanks after the value are skipped first, so "1 " passes while "1 2" fails at position
        // 2.
        if (r.pos_ != text.size()) r.fail("text after the value");
        return j;
    }

  private:
    explicit JsonReader(std::string_view t) : t_(t) {}
    // The position is a byte offset from 0 into the whole text, taken where the cursor stands when
    // the error is noticed.
    [[noreturn]] void fail(const std::string &what) const {
        throw std::runtime_error("JSON: " + what + " at " + std::to_string(pos_));
    }
    void space() {
        while (pos_ < t_.size() &&
               (t_[pos_] == ' ' || t_[pos_] == '\n' || t_[pos_] == '\r' || t_[pos_] == '\t'))
            ++pos_;
    }
    char peek() {
        space();
        if (pos_ >= t_.size()) fail("unexpected end");
        return t_[pos_];
    }
    void expect(char c) {
        if (peek() != c) fail(std::string("expected ") + c);
        ++pos_;
    }
    // Compares at the cursor without skipping blanks, so value() calls peek() first. What follows
    // the word isn't checked here: in "truex" the "x" is left for the caller to reject.
    bool word(std::string_view w) {
        if (t_.substr(pos_, w.size()) != w) return false;
        pos_ += w.size();
        return true;
    }
    std::string string() {
        // expect() skips blanks before the opening quote; from here on characters are read
        // directly, so blanks inside the string are kept.
        expect('"');
        std::string s;
        while (true) {
            if (pos_ >= t_.size()) fail("open string");
            const char c = t_[pos_++];
            if (c == '"') return s;
            if (static_cast<unsigned char>(c) < 0x20) fail("control character in string");
            if (c != '\\') {
                s += c;
                continue;
            }
            const char e = t_.at(pos_++);
            switch (e) {
            case '"':
            case '\\':
            case '/':
                s += e;
                break;
            case 'b':
                s += '\b';
                break;
            case 'f':
                s += '\f';
                break;
            case 'n':
                s += '\n';
                break;
            case 'r':
                s += '\r';
                break;
            case 't':
                s += '\t';
                break;
            case 'u': {
                const unsigned long cp = std::strtoul(std::string(t_.substr(pos_, 4)).c_str(), nullptr, 16);
                pos_ += 4;
                if (cp >= 0x80) fail("only ASCII escapes are read");
                s += static_cast<char>(cp);
                break;
            }
            default:
                fail("bad escape");
            }
        }
    }
    Json value() {
        Json j;
        const char c = peek();
        if (c == '{') {
            j.kind = Json::Kind::Object;
            ++pos_;
            if (peek() == '}') {
                ++pos_;
                return j;
            }
            while (true) {
                std::string k = string();
                expect(':');
                // emplace() keeps the first entry and reports false for a repeated key, which
                // turns a duplicate member into an error.
                if (!j.members.emplace(k, value()).second) fail("member twice: " + k);
                if (peek() == '}') {
                    ++pos_;
                    return j;
                }
                // After the comma another key must follow, so {"a":1,} fails when string() meets
                // the brace.
                expect(',');
            }
        }
        if (c == '[') {
            j.kind = Json::Kind::Array;
            ++pos_;
            if (peek() == ']') {
                ++pos_;
                return j;
            }
            while (true) {
                j.items.push_back(value());
                if (peek() == ']') {
                    ++pos_;
                    return j;
                }
                expect(',');
            }
        }
        if (c == '"') {
            j.kind = Json::Kind::String;
            j.text = string();
            return j;
        }
        if (word("true") || word("false")) {
            j.kind = Json::Kind::Bool;
            // Both words end in "e"; the letter before it tells them apart, "u" in true and "s" in
            // false.
            j.flag = t_[pos_ - 1] == 'e' && t_[pos_ - 2] == 'u';
            return j;
        }
        if (word("null")) return j;
        // A number as JSON writes it: -?digits(.digits)?(e...)?
        const std::size_t start = pos_;
        if (pos_ < t_.size() && t_[pos_] == '-') ++pos_;
        while (pos_ < t_.size() &&
               std::string_view("0123456789.eE+-").find(t_[pos_]) != std::string_view::npos)
            ++pos_;
        if (pos_ == start) fail("unexpected character");
        j.kind = Json::Kind::Number;
        // The spelling is kept beside the converted number, so a test can also look at the digits
        // as written.
        j.text = std::string(t_.substr(start, pos_ - start));
        char *end = nullptr;
        j.number = std::strtod(j.text.c_str(), &end);
        // The scan above takes any run of number characters; strtod must use up the whole run. For
        // "1-2" it stops after "1", so the value is refused.
        if (end != j.text.c_str() + j.text.size()) fail("bad number " + j.text);
        return j;
    }

    std::string_view t_;
    std::size_t pos_ = 0;
};

} // namespace kwtest
