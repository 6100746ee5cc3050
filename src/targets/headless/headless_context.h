// The one OpenGL context without a display, shared by every program that
// draws headless: the recorder, the OpenGL and data tests, the contact sheet.
// EGL on Mesa's surfaceless platform, a desktop compatibility profile and a
// pbuffer as the framebuffer, set up as the programs' GLUT window is (eight
// bits per colour, no alpha), so every one of them draws the same pictures.
#pragma once

// Makes the context current on a pbuffer of width x height with the viewport
// over all of it, GLEW's entry points loaded. The first call opens the display
// and the context; a later call with another size replaces the pbuffer, one
// with the same size changes nothing. Returns nullptr, or one line saying why
// there is no context (kept until the next call).
const char* headlessContextMakeCurrent(int width, int height);

// Leaves no context current and destroys the pbuffer and the context, then
// the display and this thread's EGL state, so the renderer's threads end
// before the process does. Nothing happens when nothing was opened.
void headlessContextRelease();
