// The part of iconv the unit tests use (UTF-8 into a code page), for their
// Windows build: Windows has no iconv, its own converter is
// WideCharToMultiByte with the system's code page tables. So on Windows the
// engine's encoder is compared with Windows' tables, as on Linux with glibc's.
#pragma once
#include <windows.h>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

struct IconvWindows {
  UINT codePage;
};
typedef IconvWindows* iconv_t;

inline iconv_t iconv_open(const char* to, const char* from) {
  UINT codePage = 0;
  if (strcmp(to, "ISO-8859-2") == 0) codePage = 28592;
  else if (strcmp(to, "CP852") == 0) codePage = 852;
  if (codePage == 0 || strcmp(from, "UTF-8") != 0) {
    errno = EINVAL;
    return reinterpret_cast<iconv_t>(-1);
  }
  return new IconvWindows{codePage};
}

inline int iconv_close(iconv_t converter) {
  delete converter;
  return 0;
}

// Converts the whole input or nothing: -1 with EILSEQ for input that is not
// UTF-8 or has no exact counterpart (no best-fit letters), E2BIG when the
// output does not fit.
inline size_t iconv(iconv_t converter, char** in, size_t* inLeft, char** out, size_t* outLeft) {
  if (*inLeft == 0) return 0;
  const int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, *in, int(*inLeft), nullptr, 0);
  if (wideLength <= 0) {
    errno = EILSEQ;
    return size_t(-1);
  }
  std::wstring wide(size_t(wideLength), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, *in, int(*inLeft), wide.data(), wideLength);
  BOOL lossy = FALSE;
  const int length = WideCharToMultiByte(converter->codePage, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength,
                                         nullptr, 0, nullptr, &lossy);
  if (length <= 0 || lossy) {
    errno = EILSEQ;
    return size_t(-1);
  }
  if (size_t(length) > *outLeft) {
    errno = E2BIG;
    return size_t(-1);
  }
  WideCharToMultiByte(converter->codePage, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, *out, length, nullptr,
                      nullptr);
  *in += *inLeft;
  *inLeft = 0;
  *out += length;
  *outLeft -= size_t(length);
  return 0;
}
