// The Windows extension binding once the extension string has been read:
// which listed extension may be used, given what wglGetProcAddress answers for
// its entry points (the engine prints the check lines from the answer). Kept apart from the window system (the lookup is passed
// in), so the rule can be checked on any machine.
#pragma once
#include "platform/gl_api.h"
#include "platform/platform.h"
#include <cstdint>

// wglGetProcAddress answers null for a name it does not know, and some drivers
// answer 1, 2, 3 or -1 instead. No such address may ever be called.
inline bool entryPointFound(const void* address) {
  const intptr_t value = reinterpret_cast<intptr_t>(address);
  return value != 0 && value != 1 && value != 2 && value != 3 && value != -1;
}

// Stores the entry point's address, or null when the driver gave none.
template <typename Pointer, typename LookUp>
bool lookUpEntryPoint(Pointer* entry, const char* name, LookUp& lookUp) {
  void* address = lookUp(name);
  *entry = entryPointFound(address) ? reinterpret_cast<Pointer>(address) : nullptr;
  return *entry != nullptr;
}

// Sets the entry points and says which extensions may be used. lookUp(name)
// is wglGetProcAddress's answer as a void*. A listed extension counts only when
// every one of its entry points was found, as on Linux: a driver that lists
// multitexturing without giving its functions gets the missing line and the
// do-nothing stand-ins; one that lists vertex buffers without giving theirs
// gets the failure line and the flag 0, so nothing calls them.
template <typename LookUp>
ExtensionsFound findListedExtensions(bool multitextureListed, bool buffersListed, LookUp lookUp) {
  bool multitexture = multitextureListed;
  if (multitexture) {
    // Every name is looked up, whichever is missing, so no entry point keeps
    // an address from an earlier binding.
    multitexture = lookUpEntryPoint(&glActiveTextureARB, "glActiveTextureARB", lookUp) & multitexture;
    multitexture = lookUpEntryPoint(&glMultiTexCoord1fARB, "glMultiTexCoord1fARB", lookUp) & multitexture;
    multitexture = lookUpEntryPoint(&glMultiTexCoord2fARB, "glMultiTexCoord2fARB", lookUp) & multitexture;
    multitexture = lookUpEntryPoint(&glMultiTexCoord1fvARB, "glMultiTexCoord1fvARB", lookUp) & multitexture;
    multitexture = lookUpEntryPoint(&glMultiTexCoord2fvARB, "glMultiTexCoord2fvARB", lookUp) & multitexture;
    multitexture = lookUpEntryPoint(&glClientActiveTextureARB, "glClientActiveTextureARB", lookUp) & multitexture;
  }
  bool buffers = buffersListed;
  if (buffers) {
    buffers = lookUpEntryPoint(&glGenBuffersARB, "glGenBuffersARB", lookUp) & buffers;
    buffers = lookUpEntryPoint(&glBindBufferARB, "glBindBufferARB", lookUp) & buffers;
    buffers = lookUpEntryPoint(&glBufferDataARB, "glBufferDataARB", lookUp) & buffers;
    buffers = lookUpEntryPoint(&glDeleteBuffersARB, "glDeleteBuffersARB", lookUp) & buffers;
  }
  return {multitexture, buffers};
}
