// The console text conversion under the fuzzer: any bytes as the engine's
// UTF-8 text, into each code page. Every character becomes one byte (so the
// column count is the byte count), ASCII goes through unchanged, and UTF-8
// output is the text itself.
#include "fuzz_support.h"
#include "base/encoding.h"
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* utf8 = text.c_str();   // the engine's texts end at their first NUL
  const size_t length = strlen(utf8);
  const int columns = textColumns(utf8);
  FUZZ_CHECK(columns >= 0 && size_t(columns) <= length, "a text has no more characters than bytes");
  FUZZ_CHECK(encodeText(utf8, TextEncoding::Utf8) == std::string(utf8, length), "UTF-8 goes out as it is");
  bool ascii = true;
  for (size_t i = 0; i < length; ++i) ascii &= uint8_t(utf8[i]) < 0x80;
  for (TextEncoding target : {TextEncoding::Latin2, TextEncoding::Cp852}) {
    const std::string out = encodeText(utf8, target);
    FUZZ_CHECK(out.size() == size_t(columns), "one byte for every character");
    FUZZ_CHECK(out.find('\0') == std::string::npos, "no character becomes a NUL");
    if (ascii) FUZZ_CHECK(out == std::string(utf8, length), "ASCII goes through unchanged");
  }
  return 0;
}
