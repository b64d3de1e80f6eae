// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/text_codec.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace {

// A converter that stops at the first byte sequence it cannot convert
// (reported through the bool) instead of guessing.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts as much as possible; input points past what was consumed.
  bool Convert(std::string_view& input, std::string& out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char buffer[1024];
    bool ok = true;
    while (inLeft > 0) {
      char* outPtr = buffer;
      size_t outLeft = sizeof buffer;
      size_t result = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
      out.append(buffer, outPtr - buffer);
      if (result == static_cast<size_t>(-1) && errno != E2BIG) {
        ok = false;
        break;
      }
    }
    input.remove_prefix(input.size() - inLeft);
    return ok;
  }

 private:
  iconv_t cd_;
};

Converter& ToUtf8() {
  thread_local Converter converter("UTF-8", "CP932");
  return converter;
}

Converter& FromUtf8() {
  thread_local Converter converter("CP932", "UTF-8");
  return converter;
}

// A byte that may follow a lead byte; any other byte is a character of its own.
bool IsCp932TrailByte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) {
  std::string out;
  out.reserve(cp932.size() * 3 / 2);
  while (!cp932.empty()) {
    if (ToUtf8().Convert(cp932, out)) break;
    out += "\xEF\xBF\xBD";  // U+FFFD for the byte that has no character
    const bool pair = cp932.size() > 1 && IsCp932LeadByte(static_cast<unsigned char>(cp932[0])) &&
                      IsCp932TrailByte(static_cast<unsigned char>(cp932[1]));
    cp932.remove_prefix(pair ? 2 : 1);
  }
  return out;
}

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  if (!FromUtf8().Convert(utf8, out)) return std::nullopt;
  return out;
}

std::string Cp932(std::string_view utf8) {
  return Utf8ToCp932(utf8).value_or(std::string());
}

void CutCp932Bytes(std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return;
  size_t end = 0;
  while (end < maxBytes) {
    const size_t next = end + (IsCp932LeadByte(static_cast<unsigned char>(text[end])) ? 2 : 1);
    if (next > maxBytes) break;
    end = next;
  }
  text.resize(end);
}
