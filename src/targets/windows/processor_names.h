// Which processor identification lines name an AMD processor, for the AMD
// build's start-up check; apart from the check itself so that the rule can be
// tested on any machine.
#pragma once
#include <cstring>

// True when the line holds "AMD", "amd", "Athlon", "ATHLON" or "athlon" anywhere.
inline bool processorNamesAmd(const char* identification) {
  const char* const Marks[] = {"AMD", "amd", "Athlon", "ATHLON", "athlon"};
  for (const char* mark : Marks)
    if (strstr(identification, mark)) return true;
  return false;
}
