// The sound track: started once when loading ends, stopped at shutdown where
// the target has a player to stop. The target's player does the work.
#pragma once
#include <cstdint>

extern uint8_t musicEnabled;
void playMusic(const char* fileName);
void stopMusic();
