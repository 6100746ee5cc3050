// OpenGL as the engine sees it: OpenGL 1.1, GLU, and the ARB multitexture and
// vertex-buffer entry points under their extension names. On Linux GLEW
// provides those names; on Windows the platform side looks them up itself;
// in the browser the web side's layer implements them.
#pragma once
#if defined(_WIN32)
#include <windows.h>
#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glext.h>
#ifndef GLAPIENTRY
#define GLAPIENTRY APIENTRY
#endif
extern PFNGLACTIVETEXTUREARBPROC glActiveTextureARB;
extern PFNGLMULTITEXCOORD1FARBPROC glMultiTexCoord1fARB;
extern PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fARB;
extern PFNGLMULTITEXCOORD1FVARBPROC glMultiTexCoord1fvARB;
extern PFNGLMULTITEXCOORD2FVARBPROC glMultiTexCoord2fvARB;
extern PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB;
extern PFNGLGENBUFFERSARBPROC glGenBuffersARB;
extern PFNGLBINDBUFFERARBPROC glBindBufferARB;
extern PFNGLBUFFERDATAARBPROC glBufferDataARB;
extern PFNGLDELETEBUFFERSARBPROC glDeleteBuffersARB;
#elif defined(__EMSCRIPTEN__)
// The browser: the web side's own layer over WebGL 2 answers these calls.
#include "platform/gl_web.h"
#else
#include <GL/glew.h>
#include <GL/glu.h>
#endif
