// The browser's OpenGL 1.x: the calls the engine makes, under names of the
// web side's own (webGl...), so that they never meet emscripten's own GL
// entry points. gl_web.h maps the engine's gl... names onto these; the web
// side's layer (targets/web/web_gl.cpp) draws them with WebGL 2. Types are the C types the OpenGL
// headers give both families (GLenum is unsigned int, and so on), so either
// header set may come first.
#pragma once

// Drawing in immediate mode: vertices, colours and coordinates per unit.
void webGlBegin(unsigned mode);
void webGlEnd();
void webGlVertex2f(float x, float y);
void webGlVertex3f(float x, float y, float z);
void webGlVertex3fv(const float* v);
void webGlColor3f(float r, float g, float b);
void webGlColor3fv(const float* c);
void webGlColor4f(float r, float g, float b, float a);
void webGlTexCoord2f(float s, float t);
void webGlMultiTexCoord1f(unsigned unit, float s);
void webGlMultiTexCoord2f(unsigned unit, float s, float t);
void webGlMultiTexCoord1fv(unsigned unit, const float* s);
void webGlMultiTexCoord2fv(unsigned unit, const float* st);

// Arrays and buffers.
void webGlEnableClientState(unsigned array);
void webGlDisableClientState(unsigned array);
void webGlClientActiveTexture(unsigned unit);
void webGlVertexPointer(int size, unsigned type, int stride, const void* pointer);
void webGlTexCoordPointer(int size, unsigned type, int stride, const void* pointer);
void webGlDrawArrays(unsigned mode, int first, int count);
void webGlGenBuffers(int n, unsigned* names);
void webGlBindBuffer(unsigned target, unsigned name);
void webGlBufferData(unsigned target, long bytes, const void* data, unsigned usage);
void webGlDeleteBuffers(int n, const unsigned* names);

// Matrices.
void webGlMatrixMode(unsigned mode);
void webGlLoadIdentity();
void webGlPushMatrix();
void webGlPopMatrix();
void webGlRotatef(float degrees, float x, float y, float z);
void webGlTranslatef(float x, float y, float z);
void webGlOrtho(double left, double right, double bottom, double top, double zNear, double zFar);
void webGluPerspective(double fovy, double aspect, double zNear, double zFar);
void webGlGetFloatv(unsigned name, float* values);

// State.
void webGlEnable(unsigned capability);
void webGlDisable(unsigned capability);
void webGlActiveTexture(unsigned unit);
void webGlAlphaFunc(unsigned func, float reference);
void webGlBlendFunc(unsigned source, unsigned destination);
void webGlDepthFunc(unsigned func);
void webGlCullFace(unsigned face);
void webGlPolygonMode(unsigned face, unsigned mode);
void webGlLineWidth(float width);
void webGlShadeModel(unsigned mode);
void webGlHint(unsigned target, unsigned mode);
void webGlViewport(int x, int y, int width, int height);
void webGlClear(unsigned mask);
void webGlClearColor(float r, float g, float b, float a);
void webGlClearDepth(double depth);
void webGlPixelStorei(unsigned name, int value);
void webGlGetIntegerv(unsigned name, int* values);
const unsigned char* webGlGetString(unsigned name);
unsigned webGlGetError();

// Textures.
void webGlGenTextures(int n, unsigned* names);
void webGlDeleteTextures(int n, const unsigned* names);
unsigned char webGlIsTexture(unsigned name);
void webGlBindTexture(unsigned target, unsigned name);
void webGlTexParameteri(unsigned target, unsigned name, int value);
void webGlTexImage1D(unsigned target, int level, int internalFormat, int width, int border, unsigned format,
                     unsigned type, const void* pixels);
void webGlTexImage2D(unsigned target, int level, int internalFormat, int width, int height, int border,
                     unsigned format, unsigned type, const void* pixels);
void webGlCopyTexImage2D(unsigned target, int level, unsigned internalFormat, int x, int y, int width, int height,
                         int border);

// The side's own: called by the window side before the frame is handed to
// the browser, so that nothing batched stays behind.
void webGlFlush();
