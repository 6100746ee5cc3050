// The demo: the loading sequence and its screen, the six-scene timeline, the
// camera, particle fountains, screen overlays and the fade.
#pragma once
#include <cstdint>

// ---- Camera -----------------------------------------------------------------
struct CameraRecord {
  double position[3];     // for an eye at scene (x, y, z): (-x, -y, z)
  float pitch, yaw, roll;
  double lookPoint[3];
  double eyeTarget[3];
  double lookTarget[3];
  double eyeVelocity[3];
  double lookVelocity[3];
  double stepLimit;
  double damping;
};
extern CameraRecord Camera;

void setCameraShot(float eyeX, float eyeY, float eyeZ, float lookX, float lookY, float lookZ,
                   float limit, float damping);
void updateCamera();
void placeCamera(float x, float y, float z);
void computeViewAngles();
float sinDeg(float degrees);
float cosDeg(float degrees);
void freeFlightStep();

// ---- Particles -----------------------------------------------------------------
constexpr int EmitterCount = 32;
constexpr int ParticlesPerEmitter = 2048;
struct Particle {
  float position[3];
  float colour[3];
  float age;
  float velocity[3];
};
struct ParticleEmitter {
  uint8_t kind;
  float origin[3];
  float spread[3];
  float mode;
  float lifetime;
  Particle particles[ParticlesPerEmitter];
};
extern ParticleEmitter ParticleEmitters[EmitterCount];

void defineEmitter(unsigned index, float originX, float originY, float originZ,
                   float spreadX, float spreadY, float spreadZ, unsigned mode,
                   float red, float green, float blue, float lifetime);
void animateParticles();

// ---- Overlays and fade -------------------------------------------------------------
struct OverlaySprite {
  float x, y;
  float red, green, blue, alpha;
  float targetX, targetY;
  float speed;
  float width, height;
};
constexpr int OverlayCount = 65536;
struct OverlayEntry {
  OverlaySprite sprite;
  int32_t visible;
  int32_t textureId;
};
extern OverlayEntry OverlayTable[OverlayCount];

struct FadeTintRecord {
  float current[3];
  float target[3];
};
extern FadeTintRecord FadeTint;

uint32_t defineOverlay(unsigned id, float x, float y, float width, float height, const char* name,
                       float red, float green, float blue, float alpha);
void moveOverlay(unsigned id, float targetX, float targetY, float speed);
void hideOverlay(unsigned id);
void drawOverlays();
void stepFade();

// ---- Loading and timeline ------------------------------------------------------------------
[[noreturn]] void runDemoSequence();
float demoSeconds();
void showLoadProgress(float offset, float width);
void holdFor(float seconds, bool camera, void (*action)());
void fadeTo(float red, float green, float blue);
