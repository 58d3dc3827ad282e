// Damaged parameter files for robustness tests: a good file, changed by a seeded generator in
// the ways hand editing, broken transfers and other programs damage INI files.
#pragma once

#include "tests/support/ScriptedPlatform.h"

#include <random>
#include <string>
#include <vector>

namespace kwtest {

// Produces damaged variants of one good parameter file, each with a label naming the damage, and
// supplies both that file and the check for acceptable error messages. Every variant starts from a
// new copy of the base text, so damage doesn't build up from one call to the next. All choices are
// drawn from one seeded generator, so adding, removing or reordering draws changes the variants
// that follow for the same seed.
struct Mutant {
    std::string kind;
    std::string bytes;
};

class Mutator {
  public:
    Mutator(std::string base, unsigned seed) : base_(std::move(base)), rng_(seed) {}

    Mutant next() {
        // The number indexes kKinds and selects the case in apply(), so the two must keep the same
        // order. Kind 8, "mixed", is handled here and not in apply().
        const int kind = pick(0, 8);
        Mutant m{kKinds[kind], base_};
        if (kind == 8) {
            const int n = pick(2, 3);
            m.kind.clear();
            for (int i = 0; i < n; ++i) {
                // Draws from 0 to 7 only, so a mixture never contains "mixed". The same kind can
                // come up twice, and the label lists them in the order applied, such as
                // "truncate+drop-lines".
                const int k = pick(0, 7);
                m.kind += std::string(i ? "+" : "") + kKinds[k];
                apply(k, m.bytes);
            }
        } else {
            apply(kind, m.bytes);
        }
        return m;
    }

  private:
    static constexpr const char *kKinds[] = {"truncate",       "random-bytes", "overlong-line",
                                             "overlong-value", "duplicate",    "huge-number",
                                             "segment-count",  "drop-lines",   "mixed"};
    std::string base_;
    std::mt19937 rng_;

    // Both ends are included.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    std::size_t pickIndex(std::size_t n) {
        // For n = 0 it returns 0 without a draw, so callers must not index an empty container with
        // the result.
        return n ? static_cast<std::size_t>(pick(0, static_cast<int>(n) - 1)) : 0;
    }

    static std::vector<std::string> lines(const std::string &bytes) {
        std::vector<std::string> out;
        std::size_t b = 0;
        while (b < bytes.size()) {
            std::size_t e = bytes.find('\n', b);
            // The line break stays with its line, so "a\r\nb" gives "a\r\n" and "b", and join()
            // restores the exact bytes.
            e = e == std::string::npos ? bytes.size() : e + 1;
            out.push_back(bytes.substr(b, e - b));
            b = e;
        }
        return out;
    }
    static std::string join(const std::vector<std::string> &ls) {
        std::string s;
        for (const std::string &l : ls)
            s += l;
        return s;
    }
    // Indexes of key=value lines.
    static std::vector<std::size_t> keyLines(const std::vector<std::string> &ls) {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < ls.size(); ++i)
            if (ls[i].find('=') != std::string::npos && ls[i][0] != '[') out.push_back(i);
        return out;
    }
    static void setValue(std::string &line, const std::string &value) {
        const std::size_t eq = line.find('=');
        const bool crlf = line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0;
        // Keeps the key and the "=", and a CRLF ending if there was one: "Breite=7\r\n" with value
        // "x" becomes "Breite=x\r\n". A last line without a line break gains "\n". The line must
        // contain "=".
        line = line.substr(0, eq + 1) + value + (crlf ? "\r\n" : "\n");
    }
    std::string text(std::size_t n, const char *alphabet) {
        const std::string a = alphabet;
        std::string s(n, ' ');
        for (char &c : s)
            c = a[pickIndex(a.size())];
        return s;
    }

    void apply(int kind, std::string &bytes) {
        std::vector<std::string> ls = lines(bytes);
        switch (kind) {
        case 0: // truncate
            // The new length lies between 0 and the full size, so the file may end up empty or
            // unchanged.
            bytes.resize(pickIndex(bytes.size() + 1));
            // Cases that edit the bytes directly must return: a break would reach the join below
            // and put the undamaged lines back.
            return;
        case 1: { // random bytes
            const int n = pick(1, 20);
            for (int i = 0; i < n && !bytes.empty(); ++i)
                bytes[pickIndex(bytes.size())] = static_cast<char>(pick(0, 255));
            return;
        }
        case 2: { // overlong line, sometimes a key line
            // The alphabet has no line break, so the text stays one line however long it is.
            std::string l = text(static_cast<std::size_t>(pick(20000, 200000)), "abcXYZ019 ,.;[]=-");
            if (pick(0, 1)) l = "Breite" + std::to_string(pick(1, 12)) + "=" + l;
            ls.insert(ls.begin() + static_cast<std::ptrdiff_t>(pickIndex(ls.size() + 1)), l + "\r\n");
            break;
        }
        case 3: { // overlong value
            const auto keys = keyLines(ls);
            // An earlier step of a mixture may have removed every key line; then there is nothing
            // to change.
            if (keys.empty()) return;
            const char *alphabet = pick(0, 1) ? "0123456789" : "0123456789,.eE+- abc";
            setValue(ls[keys[pickIndex(keys.size())]],
                     text(static_cast<std::size_t>(pick(10000, 100000)), alphabet));
            break;
        }
        case 4: { // a section once more, before or after, with other values
            const char *sections[] = {"[Rand]\r\nnSegments=7\r\nenabled=0\r\n",
                                      "[Abzweig]\r\nNr4=1\r\nNr5=1\r\nNr6=1\r\nWinkel2=10\r\n",
                                      "[Rand_Geo]\r\nBreite1=x\r\nWinkel3=-90\r\n",
                                      "[Fahrbahn_Geo]\r\nBreite=0\r\nSubDiv=1\r\n",
                                      "[Preferences]\r\nminWinkel=abc\r\n"};
            const std::string s = sections[pickIndex(5)];
            // The whole section goes in as one element, which is enough because join() only
            // concatenates.
            ls.insert(pick(0, 1) ? ls.begin() : ls.end(), s);
            break;
        }
        case 5: { // huge and tiny numbers
            // Values around the limits of a double: 1e999 is too large for one, 1e-400 too small,
            // and 4.9e-324 is about the smallest above zero. One is written with a decimal comma.
            const char *numbers[] = {
                "1e999", "-1e999", "1e308",   "1,7976931348623157e308", "1e-400", "99999999999999999999999",
                "-0",    "1e4932", "4.9e-324"};
            const auto keys = keyLines(ls);
            if (keys.empty()) return;
            const int n = pick(1, 3);
            for (int i = 0; i < n; ++i)
                setValue(ls[keys[pickIndex(keys.size())]], numbers[pickIndex(9)]);
            break;
        }
        case 6: { // segment count out of range or no number
            const char *counts[] = {"-5", "99", "0", "13", "2147483648", "abc", "12", "3"};
            const std::string c = counts[pickIndex(8)];
            bool found = false;
            // Changes every matching line, including one that an earlier "duplicate" step of a
            // mixture added.
            for (std::string &l : ls)
                if (l.rfind("nSegments=", 0) == 0) {
                    setValue(l, c);
                    found = true;
                }
            if (!found) ls.push_back("[Rand]\r\nnSegments=" + c + "\r\n");
            break;
        }
        case 7: { // lines lost
            const int n = pick(1, 10);
            // A lost line may be a section header, which leaves its keys under the section before
            // it.
            for (int i = 0; i < n && !ls.empty(); ++i)
                ls.erase(ls.begin() + static_cast<std::ptrdiff_t>(pickIndex(ls.size())));
            break;
        }
        default:
            return;
        }
        bytes = join(ls);
    }
};

// A parameter file as the program writes it: four branches, subdivision, a verge of three
// segments.
inline std::string goodParameterFile() {
    // Declared before the window, so the folder is removed only after the window is gone.
    TempFolder dir;
    Window w(dir.path());
    kw::MainWindow &f = w.form;
    f.cboA4enable.setChecked(true);
    f.cboA6enable.setChecked(false);
    f.cboSubDiv.setChecked(true);
    f.cboRenable.setChecked(true);
    f.spbRandAddClick();
    f.spbRandAddClick();
    f.segmente[2] = {1.5, -20, 0.6};
    f.segmente[3] = {2, -45, 1};
    // The answer must be in place before the click that saves, because the file is read back from
    // this path. If nothing was written there, readBytes() returns an empty string.
    w.platform.saveAnswers = {dir.file("p.ini")};
    f.bbnSaveParaClick();
    return readBytes(dir.file("p.ini"));
}

// The messages a load may end with: a number that cannot be read, or an arithmetic fault
// in a reaction it sets off.
inline bool isLoadMessage(const std::string &m) {
    static const std::string conversion = "' ist kein gültiger Gleitkommawert.";
    // The constant begins with the closing quote, so the extra character demands a separate
    // opening one. An empty value, "'' ist kein ...", therefore matches, while the constant on its
    // own doesn't.
    if (m.size() >= conversion.size() + 1 && m.front() == '\'' &&
        m.compare(m.size() - conversion.size(), conversion.size(), conversion) == 0)
        return true;
    return m == "Gleitkommaüberlauf." || m == "Gleitkommadivision durch Null." ||
           m == "Ungültige Gleitkommaoperation.";
}

} // namespace kwtest
