/*
 * Defines a writeSoundTrack that writes nothing, logs nothing and returns true.
 */
#include "datagen.h"
bool writeSoundTrack(const std::string&, std::vector<std::string>&) { return true; }
