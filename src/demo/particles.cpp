// Particle fountains: up to 32 emitters of 2048 particles each, thrown up from
// the emitter's origin, pulled down, renewed when their age runs out, and drawn
// as thin streaks along their velocity inside the frame's 3D view.
#include "demo/demo.h"
#include "render/render.h"
#include "platform/gl_api.h"
#include <climits>
#include <cmath>
#include <cstdlib>

ParticleEmitter ParticleEmitters[EmitterCount];

namespace {
constexpr double Gravity = 0.3 * 24;       // vy lost per second
constexpr double AgeRate = 2;              // age gained per second
constexpr double VelocityToPosition = 0.5; // position change per second per unit of velocity

// A fresh speed along one axis: draw modulo the spread in thousandths. An axis
// whose spread truncates to nothing has no range to draw from, so it gets no
// speed; the draw is still taken so the other axes see the same sequence.
float drawSpeed(int divisor) {
  int r = rand();
  return divisor != 0 ? float(r % divisor) / 1000 : 0.0f;
}

void renewParticle(Particle& p, const ParticleEmitter& e, const int divisor[3]) {
  // A head start of up to a third of the lifetime spreads the renewals apart.
  p.age = float(rand() % 500) / 1500 * e.lifetime;
  for (int axis = 0; axis < 3; ++axis) p.velocity[axis] = drawSpeed(divisor[axis]);
  if (rand() % 2 == 1) p.velocity[0] = -p.velocity[0];
  if (rand() % 3 == 1) p.velocity[2] = -p.velocity[2];
  for (int axis = 0; axis < 3; ++axis) p.position[axis] = e.origin[axis];
}
}  // namespace

// The spread in whole thousandths. A spread with no value (NaN) has no range to
// draw from, like one that truncates to nothing; one beyond what an int holds
// keeps the int's limit, since no draw of rand() reaches that far anyway.
int spreadDivisor(float spread) {
  const double thousandths = double(spread) * 1000.0;
  if (std::isnan(thousandths)) return 0;
  if (thousandths >= double(INT_MAX)) return INT_MAX;
  if (thousandths <= -double(INT_MAX)) return -INT_MAX;
  return int(thousandths);
}

void defineEmitter(unsigned index, float originX, float originY, float originZ,
                   float spreadX, float spreadY, float spreadZ, unsigned mode,
                   float red, float green, float blue, float lifetime) {
  if (index >= unsigned(EmitterCount)) return;
  ParticleEmitter& e = ParticleEmitters[index];
  e.kind = uint8_t(mode + 1);
  e.origin[0] = originX, e.origin[1] = originY, e.origin[2] = originZ;
  e.spread[0] = spreadX, e.spread[1] = spreadY, e.spread[2] = spreadZ;
  e.mode = float(mode);
  e.lifetime = lifetime;
  const float given[3] = {red, green, blue};
  for (Particle& p : e.particles) {
    for (int axis = 0; axis < 3; ++axis) p.position[axis] = e.origin[axis];
    if (mode == 0) {
      // Two shades of fire, chosen by one draw.
      bool yellow = rand() % 2 == 1;
      p.colour[0] = 0.8f, p.colour[1] = yellow ? 0.6f : 0.3f, p.colour[2] = 0.1f;
    } else {
      for (int c = 0; c < 3; ++c) p.colour[c] = float(rand() % 100) / 400 - 0.175f + given[c];
    }
    // Older than any lifetime: renewed at the first animation step.
    p.age = 9999999;
    p.velocity[0] = p.velocity[1] = p.velocity[2] = 0;
  }
}

void moveParticles(ParticleEmitter& emitter, double rate) {
  const int divisor[3] = {spreadDivisor(emitter.spread[0]), spreadDivisor(emitter.spread[1]),
                          spreadDivisor(emitter.spread[2])};
  const double fall = Gravity / rate, travel = VelocityToPosition / rate, ageing = AgeRate / rate;
  for (Particle& p : emitter.particles) {
    if (p.age > emitter.lifetime) renewParticle(p, emitter, divisor);
    p.velocity[1] = float(p.velocity[1] - fall);
    for (int axis = 0; axis < 3; ++axis) p.position[axis] = float(p.position[axis] + p.velocity[axis] * travel);
    p.age = float(p.age + ageing);
  }
}

void drawParticles(const ParticleEmitter& e) {
  // Only the fire kind has a look; other kinds move but show nothing.
  if (e.kind != 1) return;
  // The mode came from an unsigned integer, so it is zero or at least one; a
  // comparison instead of a conversion keeps large modes defined.
  const bool fadeByAge = e.mode != 0.0f;
  glBegin(GL_TRIANGLES);
  for (const Particle& p : e.particles) {
    const float x = p.position[0], y = p.position[1], z = p.position[2];
    const float vx = p.velocity[0], vy = p.velocity[1], vz = p.velocity[2];
    glColor4f(p.colour[0], p.colour[1], p.colour[2], fadeByAge ? p.age / e.mode : 1.0f);
    // Two slivers from the particle to a point ahead of it along its velocity.
    const float lift = y + 0.01f + vx * 0.02f;
    const float tipX = x + vx * 0.2f, tipY = y + vy * 0.2f, tipZ = z + vz * 0.4f;
    glVertex3f(x, y, z);
    glVertex3f(x, lift, z);
    glVertex3f(tipX, tipY, tipZ);
    glVertex3f(x, y, z);
    glVertex3f(x + 0.06f, lift, z);
    glVertex3f(tipX, tipY, tipZ);
  }
  glEnd();
}

void animateParticles() {
  const double m = FrameClock.measuredRate;
  for (ParticleEmitter& e : ParticleEmitters) {
    if (e.kind == 0) continue;
    moveParticles(e, m);
    if (frameDrawing) drawParticles(e);
  }
}
