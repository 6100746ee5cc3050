// OpenGL as the engine sees it in the web build: the desktop headers that
// emscripten ships give the types and constants, and every call the engine
// makes goes to the web side's own layer (gl_web_api.h), which draws it with
// WebGL 2. The multitexture entry points are variables, as on the other
// sides, so that the engine can put its stand-ins there.
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>
#include "platform/gl_web_api.h"

extern void (*webGlActiveTextureARB)(GLenum);
extern void (*webGlClientActiveTextureARB)(GLenum);
extern void (*webGlMultiTexCoord1fARB)(GLenum, GLfloat);
extern void (*webGlMultiTexCoord2fARB)(GLenum, GLfloat, GLfloat);
extern void (*webGlMultiTexCoord1fvARB)(GLenum, const GLfloat*);
extern void (*webGlMultiTexCoord2fvARB)(GLenum, const GLfloat*);

#define glActiveTextureARB webGlActiveTextureARB
#define glClientActiveTextureARB webGlClientActiveTextureARB
#define glMultiTexCoord1fARB webGlMultiTexCoord1fARB
#define glMultiTexCoord2fARB webGlMultiTexCoord2fARB
#define glMultiTexCoord1fvARB webGlMultiTexCoord1fvARB
#define glMultiTexCoord2fvARB webGlMultiTexCoord2fvARB

#define glBegin webGlBegin
#define glEnd webGlEnd
#define glVertex2f webGlVertex2f
#define glVertex3f webGlVertex3f
#define glVertex3fv webGlVertex3fv
#define glColor3f webGlColor3f
#define glColor3fv webGlColor3fv
#define glColor4f webGlColor4f
#define glTexCoord2f webGlTexCoord2f
#define glEnableClientState webGlEnableClientState
#define glDisableClientState webGlDisableClientState
#define glVertexPointer webGlVertexPointer
#define glTexCoordPointer webGlTexCoordPointer
#define glDrawArrays webGlDrawArrays
#define glGenBuffersARB webGlGenBuffers
#define glBindBufferARB webGlBindBuffer
#define glBufferDataARB webGlBufferData
#define glDeleteBuffersARB webGlDeleteBuffers
#define glMatrixMode webGlMatrixMode
#define glLoadIdentity webGlLoadIdentity
#define glPushMatrix webGlPushMatrix
#define glPopMatrix webGlPopMatrix
#define glRotatef webGlRotatef
#define glTranslatef webGlTranslatef
#define glOrtho webGlOrtho
#define gluPerspective webGluPerspective
#define glGetFloatv webGlGetFloatv
#define glEnable webGlEnable
#define glDisable webGlDisable
#define glAlphaFunc webGlAlphaFunc
#define glBlendFunc webGlBlendFunc
#define glDepthFunc webGlDepthFunc
#define glCullFace webGlCullFace
#define glPolygonMode webGlPolygonMode
#define glLineWidth webGlLineWidth
#define glShadeModel webGlShadeModel
#define glHint webGlHint
#define glViewport webGlViewport
#define glClear webGlClear
#define glClearColor webGlClearColor
#define glClearDepth webGlClearDepth
#define glPixelStorei webGlPixelStorei
#define glGetIntegerv webGlGetIntegerv
#define glGetString webGlGetString
#define glGetError webGlGetError
#define glGenTextures webGlGenTextures
#define glDeleteTextures webGlDeleteTextures
#define glIsTexture webGlIsTexture
#define glBindTexture webGlBindTexture
#define glTexParameteri webGlTexParameteri
#define glTexImage1D webGlTexImage1D
#define glTexImage2D webGlTexImage2D
#define glCopyTexImage2D webGlCopyTexImage2D
