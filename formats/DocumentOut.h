// A document as the writers form it: lines straight into a block that goes to the sink when
// full, and numbers whose text is kept while they repeat.
#pragma once

#include "base/Digits.h"
#include "base/Numbers.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace kw {

using DocumentSink = std::function<void(std::string_view)>;

// The document as it is formed: lines collect in a block of 64 KiB, which goes to the sink
// whenever the next line would not fit, and at the end. The lines that are nearly the whole
// file (a mesh's vertices and triangles, a spline's points) are written straight into the
// block: no allocation per number or line.
class DocumentOut {
  public:
    static constexpr std::size_t kBlockSize = 1 << 16;

    explicit DocumentOut(const DocumentSink &sink) : sink_(sink) {}
    DocumentOut(const DocumentOut &) = delete;
    DocumentOut &operator=(const DocumentOut &) = delete;

    // Where the next line, of at most `size` characters, is to be written.
    char *room(std::size_t size) {
        if (static_cast<std::size_t>(buf_ + sizeof buf_ - end_) < size) flush();
        return end_;
    }
    void written(char *end) { end_ = end; }

    void line(int indent, std::string_view text) {
        const std::size_t size = static_cast<std::size_t>(indent) + text.size() + 2;
        if (size > sizeof buf_) { // a name of more than 64 KiB
            flush();
            sink_(std::string(static_cast<std::size_t>(indent), ' ') + std::string(text) + "\r\n");
            return;
        }
        char *o = room(size);
        std::memset(o, ' ', static_cast<std::size_t>(indent));
        o = put(o + indent, text);
        written(put(o, "\r\n"));
    }

    void flush() {
        if (end_ != buf_) sink_(std::string_view(buf_, static_cast<std::size_t>(end_ - buf_)));
        end_ = buf_;
    }

  private:
    const DocumentSink &sink_;
    char buf_[kBlockSize];
    char *end_ = buf_;
};

// A number that mostly repeats the one on the line before: the normal never changes, the
// height and the texture u stay the same along a row of points. The same bits give the same
// text, so it is formed anew only when the value changes.
class RepeatedNumber {
  public:
    char *write(char *o, double x) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        if (known_ && bits == bits_) {
            std::memcpy(o, text_, len_);
            return o + len_;
        }
        char *const end = FormatFixedTo(o, x, 4);
        len_ = static_cast<std::size_t>(end - o);
        std::memcpy(text_, o, len_);
        bits_ = bits;
        known_ = true;
        return end;
    }

  private:
    bool known_ = false;
    std::uint64_t bits_ = 0;
    std::size_t len_ = 0;
    char text_[kFixedMaxChars];
};

} // namespace kw
