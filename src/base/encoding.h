// The engine's texts are written in the source as UTF-8 (readable Hungarian)
// and leave the program in the console's 8-bit code page: ISO-8859-2 on Linux,
// code page 852 on Windows. Only the letters the messages use are mapped;
// anything else outside ASCII becomes '?'.
#pragma once
#include <string>

enum class TextEncoding { Utf8, Latin2, Cp852 };

std::string encodeText(const char* utf8, TextEncoding target);
// Number of characters (not bytes) of a UTF-8 text: the column width of a check line.
int textColumns(const char* utf8);
