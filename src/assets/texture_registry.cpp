// The texture registry: file names to small ids (loading each picture once),
// ids to OpenGL texture names, and the upload of decoded pictures. Ids 1 to 3
// are reserved for the textures world initialisation makes or loads itself.
#include "assets/assets.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include <cstring>

uint32_t textureCount = 3;
char textureNamesById[RegistrySize][256];
uint32_t TextureNames[TextureNameCount];

void loadImageTexture(const char* path, uint32_t id) {
  DecodedImage image;
  if (!decodeImageFile(path, &image)) return;
  const GLenum format = image.components == 4 ? GL_RGBA : GL_RGB;
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // Rows of 3-byte texels are packed; the default 4-byte row alignment would
  // shear every picture whose width is not a multiple of 4.
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, image.components, image.width, image.height, 0, format, GL_UNSIGNED_BYTE,
               image.pixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  TextureNames[id] = name;
  releaseDecodedImage(&image);
}

uint32_t textureId(const char* name) {
  // No caller passes such short names; they get "no texture" and load nothing.
  if (strlen(name) <= 2) return 0;
  char prefix[64];
  platformPath("../DATA/tex/", prefix, sizeof prefix);
  char path[sizeof textureNamesById[0]];
  // A path the table cannot hold is not cut to another name: no texture.
  const size_t prefixLength = strlen(prefix), nameLength = strlen(name);
  if (prefixLength + nameLength >= sizeof path) return 0;
  memcpy(path, prefix, prefixLength);
  memcpy(path + prefixLength, name, nameLength + 1);
  for (uint32_t id = 1; id <= textureCount; ++id)
    if (strcmp(textureNamesById[id], path) == 0) return id;
  // With every id handed out, a new name gets "no texture" as well.
  if (textureCount >= MaxTextureId) return 0;
  ++textureCount;
  memcpy(textureNamesById[textureCount], path, strlen(path) + 1);
  loadImageTexture(path, textureCount);
  return textureCount;
}

void setPartTexture(int slot, int part, const char* name) { ModelStore.parts[slot][part].baseTexture = textureId(name); }
