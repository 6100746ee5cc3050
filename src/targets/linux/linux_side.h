// Pieces of the Linux platform side that more than one program links: the
// four programs' GLUT builds and the headless recorder. Each takes as an
// argument what differs between them instead of reading the build.
#pragma once
#include "platform/platform.h"

// The word in brackets of the engine line: the dual build has its own tag.
const char* linuxBuildTag(bool dual);

// The dual build's per-frame child: waits for the child of the previous frame,
// then runs `work` in a vfork child that shares our memory and OpenGL context.
// The program waits for any child (it has no others); the recorder, whose
// ffmpeg is a child too, waits for the previous frame's child by its pid.
enum class FrameChildWait { AnyChild, OwnChild };
void linuxRunFrameChild(void (*work)(), FrameChildWait wait);

// Which extensions GLEW found usable: listed by the driver, with every entry
// point loaded. Reads GLEW's flags and pointers as glewInit left them.
ExtensionsFound linuxExtensionsFound();
