// The show itself: the six scenes after loading, written down as one table of
// steps read top to bottom (timeline.cpp performs them). The small makers
// below only spell the steps; every time, place and name of the show is here.
// A step with several numbers takes them by name ({.eye = ..., .limit = ...}),
// so the table says what each one is.
#include "demo/demo.h"
#include "assets/assets.h"

namespace {
// A point of the scene, in its own coordinates (the camera and the slot setters
// turn them into OpenGL's).
struct Point {
  float x, y, z;
};
// Degrees about the three axes.
struct Turn {
  float aboutX, aboutY, aboutZ;
};
// A camera shot: the eye glides towards `eye` and turns towards `look`, each
// step at most `limit` per frame and its speed damped by `damping` per frame.
struct Shot {
  Point eye, look;
  float limit, damping;
};
// A shot's limit that cuts: the camera jumps to the shot at once.
constexpr float Cut = -1;
// An overlay in screen fractions from the top left, untinted.
struct Overlay {
  float x, y, width, height;
  const char* picture;
  float alpha;
};
// Where an overlay glides to, in screen fractions, and how fast (fractions per second).
struct Glide {
  float toX, toY, speed;
};
// The speeds a ring hold sets: the swirl's spin in degrees per second, and
// how much the rings' bobbing rate grows per ring and second.
struct RingSpeeds {
  float spinSpeed, rateIncrement;
};
// A fountain: its two emitters from firstEmitter on, at (x, z) on the ground.
struct Fountain {
  int firstEmitter;
  float x, z;
};

// A scene's mark and its name, which a video's chapters show.
constexpr ScriptStep scene(int number, const char* name) { return {OpScene, number, number, {}, name, false, nullptr}; }
constexpr ScriptStep show(int first, int last) { return {OpShowSlots, first, last, {}, nullptr, false, nullptr}; }
constexpr ScriptStep show(int slot) { return show(slot, slot); }
constexpr ScriptStep hide(int first, int last) { return {OpHideSlots, first, last, {}, nullptr, false, nullptr}; }
constexpr ScriptStep hide(int slot) { return hide(slot, slot); }
constexpr ScriptStep place(int first, int last, Point at) {
  return {OpPlaceSlots, first, last, {at.x, at.y, at.z}, nullptr, false, nullptr};
}
constexpr ScriptStep place(int slot, Point at) { return place(slot, slot, at); }
constexpr ScriptStep turn(int slot, Turn degrees) {
  return {OpTurnSlot, slot, slot, {degrees.aboutX, degrees.aboutY, degrees.aboutZ}, nullptr, false, nullptr};
}
constexpr ScriptStep sky(const char* name) { return {OpSkyTexture, SlotSkyFirst, SlotSkyLast, {}, name, false, nullptr}; }
constexpr ScriptStep landscape(int on) { return {OpLandscape, on, on, {}, nullptr, false, nullptr}; }
constexpr ScriptStep overlay(unsigned id, Overlay o) {
  return {OpDefineOverlay, int(id), int(id), {o.x, o.y, o.width, o.height, 1, 1, 1, o.alpha}, o.picture, false, nullptr};
}
constexpr ScriptStep glide(unsigned id, Glide g) {
  return {OpMoveOverlay, int(id), int(id), {g.toX, g.toY, g.speed}, nullptr, false, nullptr};
}
constexpr ScriptStep unshow(unsigned id) { return {OpHideOverlay, int(id), int(id), {}, nullptr, false, nullptr}; }
constexpr ScriptStep fade(float c) { return {OpFade, 0, 0, {c, c, c}, nullptr, false, nullptr}; }
constexpr ScriptStep snap(float c) { return {OpSnapFade, 0, 0, {c, c, c}, nullptr, false, nullptr}; }
constexpr ScriptStep shot(Shot s) {
  return {OpShot, 0, 0, {s.eye.x, s.eye.y, s.eye.z, s.look.x, s.look.y, s.look.z, s.limit, s.damping}, nullptr, false,
          nullptr};
}
constexpr ScriptStep eye(Point at) { return {OpPlaceCamera, 0, 0, {at.x, at.y, at.z}, nullptr, false, nullptr}; }
// Two emitters per origin double the particles there: fire-coloured, 42 up.
constexpr ScriptStep fountain(Fountain f) {
  return {OpEmitters, f.firstEmitter, f.firstEmitter + 1, {f.x, 42, f.z, 4, 6.7f, 4, 0, 1, 0, 0, 15}, nullptr, false,
          nullptr};
}
constexpr ScriptStep resetRings() { return {OpResetRings, 0, 0, {}, nullptr, false, nullptr}; }
constexpr ScriptStep resetOrbit() { return {OpResetOrbit, 0, 0, {}, nullptr, false, nullptr}; }

constexpr bool WithCamera = true, NoCamera = false;
constexpr ScriptStep hold(float seconds, bool camera) { return {OpHold, 0, 0, {seconds}, nullptr, camera, nullptr}; }
constexpr ScriptStep ringHold(float seconds, RingSpeeds speeds) {
  return {OpHold, 0, 0, {seconds, speeds.spinSpeed, speeds.rateIncrement}, nullptr, WithCamera, ringAnimation};
}
constexpr ScriptStep orbitHold(float seconds) { return {OpHold, 0, 0, {seconds}, nullptr, NoCamera, orbitAnimation}; }

constexpr float Black = 0, White = 1;

// The overlay of the strip's picture k ("ef_k.tga", k = 1 to StripPictureCount),
// and the two rows the loading phase lines the strip up in: the odd pictures
// in the upper one, the even in the lower.
constexpr unsigned stripOverlay(int k) { return OverlayStripFirst + unsigned(k - 1); }
constexpr float StripUpperRow = 0.82f, StripLowerRow = 0.72f;
}  // namespace

const ScriptStep TimelineScript[] = {
    // Opening: the sculpture from close by, five slow shots.
    scene(1, "Opening"),
    show(SlotStatue),
    shot({.eye = {0.4f, 1.8f, -1.7f}, .look = {0.4f, 1.8f, 0}, .limit = 0.1f, .damping = 0.8f}), hold(2, WithCamera),
    shot({.eye = {-0.4f, 1.8f, -1.7f}, .look = {-0.4f, 1.8f, 0}, .limit = 0.0008f, .damping = 0.98f}), hold(5, WithCamera),
    shot({.eye = {-0.58f, 1.2f, -1.5f}, .look = {-0.4f, 1.8f, 0}, .limit = 0.001f, .damping = 0.98f}), hold(4, WithCamera),
    shot({.eye = {0, 1.8f, -1.7f}, .look = {0, 1.8f, 0}, .limit = 0.0008f, .damping = 0.98f}), hold(5, WithCamera),
    shot({.eye = {0, 1.7f, -1.8f}, .look = {0, 1.8f, 0}, .limit = 0.0008f, .damping = 0.98f}), hold(3, WithCamera),

    // Logo: slides in from above left over five seconds, then the picture fades to black.
    scene(2, "Logo"),
    overlay(OverlayOpeningLogo, {.x = -1, .y = -1, .width = 1, .height = 1, .picture = "elogo.tga", .alpha = 1}),
    glide(OverlayOpeningLogo, {.toX = 0, .toY = 0, .speed = 0.2f}),
    shot({.eye = {-3, 2, -6}, .look = {-3, 2, 0}, .limit = 0.008f, .damping = 0.99f}), hold(6, WithCamera),
    fade(Black), hold(6, WithCamera),
    unshow(OverlayOpeningLogo),

    // Landscape: the ring group on the height field, cut to while the screen is black.
    scene(3, "Landscape"),
    hide(SlotStatue),
    show(SlotRingBase), show(SlotRingGroup, SlotLastRing),
    sky("egbolt3.tga"),
    landscape(1),
    place(SlotStatue, SlotLastRing, {.x = 256, .y = 0, .z = -256}),
    place(SlotRingBase, {.x = 256, .y = -0.45f, .z = -256}),
    place(SlotOrbitCentre, {.x = 0, .y = 0, .z = 0}),
    shot({.eye = {260, 2, -262}, .look = {264, 2, -280}, .limit = Cut, .damping = 0.98f}), hold(1, WithCamera),
    eye({.x = 248, .y = 2, .z = -262}),
    snap(White),
    shot({.eye = {260, 2, -262}, .look = {264, 2, -280}, .limit = 0.04f, .damping = 0.98f}), hold(4, WithCamera),
    shot({.eye = {260, 2, -260}, .look = {256, 3, -256}, .limit = 0.04f, .damping = 0.98f}), hold(3, WithCamera),
    shot({.eye = {260, 3, -256}, .look = {256, 2, -256}, .limit = 0.04f, .damping = 0.98f}), hold(3, WithCamera),
    shot({.eye = {256, 3, -260}, .look = {256, 1, -256}, .limit = 0.04f, .damping = 0.98f}), hold(3, WithCamera),
    shot({.eye = {260, 3, -264}, .look = {256, 1, -256}, .limit = 0.04f, .damping = 0.98f}), hold(3, WithCamera),
    shot({.eye = {252, 4, -264}, .look = {256, 1, -256}, .limit = 0.04f, .damping = 0.98f}), hold(3, WithCamera),
    shot({.eye = {250, 4, -266}, .look = {256, 1, -256}, .limit = 0.01f, .damping = 0.98f}), hold(4, WithCamera),
    shot({.eye = {252, 3, -264}, .look = {256, 0, -256}, .limit = 0.2f, .damping = 0.98f}), hold(4, WithCamera),
    shot({.eye = {260, 3, -264}, .look = {256, 1, -256}, .limit = 0.04f, .damping = 0.98f}), hold(3, WithCamera),
    shot({.eye = {256, 0.23f, -264}, .look = {256, 1, -256}, .limit = 0.02f, .damping = 0.97f}), hold(4, WithCamera),
    shot({.eye = {256.8f, 0.18f, -262.8f}, .look = {256, 0.5f, -256}, .limit = 0.03f, .damping = 0.97f}), hold(4, WithCamera),
    shot({.eye = {260, 0.18f, -263.6f}, .look = {256, 0.5f, -256}, .limit = 0.03f, .damping = 0.97f}), hold(4, WithCamera),
    shot({.eye = {264, 0.18f, -256}, .look = {264, 0.5f, -256}, .limit = 0.03f, .damping = 0.97f}), hold(4, WithCamera),
    shot({.eye = {256, 0.15f, -248}, .look = {256, 1, -256}, .limit = 0.03f, .damping = 0.98f}), hold(4, WithCamera),
    shot({.eye = {260, 0.15f, -248}, .look = {256, 1, -256}, .limit = 0.01f, .damping = 0.98f}), hold(4, WithCamera),
    shot({.eye = {252, 0.15f, -248}, .look = {256, 1, -256}, .limit = 0.02f, .damping = 0.98f}), hold(4, WithCamera),
    shot({.eye = {248, 0.15f, -248}, .look = {256, 1, -256}, .limit = 0.02f, .damping = 0.98f}), hold(4, WithCamera),
    shot({.eye = {256, 3, -250}, .look = {256, 3, -256}, .limit = 0.03f, .damping = 0.98f}), hold(6, WithCamera),

    // Rings: the rings bob, the swirl spins, the picture strip crosses the screen.
    scene(4, "Rings"),
    show(SlotRainbow), show(SlotSwirl),
    place(SlotRainbow, {.x = 240, .y = 0, .z = -258}),
    turn(SlotRainbow, {.aboutX = 0, .aboutY = 270, .aboutZ = 0}),
    shot({.eye = {252, 3.4f, -262}, .look = {256, 3.4f, -256}, .limit = 0.03f, .damping = 0.98f}),
    resetRings(),
    ringHold(6, {.spinSpeed = 20, .rateIncrement = 0.02f}),
    glide(stripOverlay(1), {.toX = -1, .toY = StripUpperRow, .speed = 0.2f}),
    glide(stripOverlay(3), {.toX = -1, .toY = StripUpperRow, .speed = 0.2f}),
    glide(stripOverlay(5), {.toX = -1, .toY = StripUpperRow, .speed = 0.2f}),
    glide(stripOverlay(7), {.toX = -1, .toY = StripUpperRow, .speed = 0.2f}),
    glide(stripOverlay(9), {.toX = -1, .toY = StripUpperRow, .speed = 0.2f}),
    glide(stripOverlay(2), {.toX = -1, .toY = StripLowerRow, .speed = 0.2f}),
    glide(stripOverlay(4), {.toX = -1, .toY = StripLowerRow, .speed = 0.2f}),
    glide(stripOverlay(6), {.toX = -1, .toY = StripLowerRow, .speed = 0.2f}),
    glide(stripOverlay(8), {.toX = -1, .toY = StripLowerRow, .speed = 0.2f}),
    shot({.eye = {260.8f, 1.6f, -260.8f}, .look = {256, 1.7f, -256}, .limit = 0.02f, .damping = 0.98f}),
    ringHold(6, {.spinSpeed = 50, .rateIncrement = 0.02f}),
    shot({.eye = {257.2f, 1.7f, -263.2f}, .look = {256, 1.7f, -256}, .limit = 0.02f, .damping = 0.98f}),
    ringHold(6, {.spinSpeed = 50, .rateIncrement = 0.02f}),
    shot({.eye = {263.2f, 1.4f, -261.2f}, .look = {256, 1.8f, -256}, .limit = 0.02f, .damping = 0.98f}),
    ringHold(6, {.spinSpeed = 50, .rateIncrement = 0.02f}),
    shot({.eye = {261.6f, 1.3f, -261.6f}, .look = {256, 1.5f, -256}, .limit = 0.01f, .damping = 0.98f}),
    ringHold(6, {.spinSpeed = 50, .rateIncrement = 0.01f}),
    shot({.eye = {257.6f, 1.3f, -263.2f}, .look = {256, 1.5f, -256}, .limit = 0.01f, .damping = 0.98f}),
    ringHold(6, {.spinSpeed = 50, .rateIncrement = 0.01f}),
    fade(Black), ringHold(5, {.spinSpeed = 50, .rateIncrement = 0.01f}),

    // Orbit: cut to the origin in the dark, then circle the large sculpture
    // among the fountains while the picture comes back.
    scene(5, "Orbit"),
    shot({.eye = {0, 0, 0}, .look = {0, 0, 0}, .limit = Cut, .damping = 0.98f}), hold(0.2f, WithCamera),
    landscape(0),
    fade(White),
    hide(SlotRingBase), hide(SlotRingGroup, SlotLastRing),
    sky("egbolt2.tga"),
    hide(SlotRainbow), hide(SlotStatue), hide(SlotSwirl),
    show(SlotLargeStatue),
    place(SlotLargeStatue, {.x = 0, .y = 43.8f, .z = 0}),
    turn(SlotLargeStatue, {.aboutX = 345, .aboutY = 0, .aboutZ = 0}),
    show(SlotOrbitCentre),
    fountain({.firstEmitter = 1, .x = -32, .z = 5.3f}),
    fountain({.firstEmitter = 3, .x = 30, .z = 5.3f}),
    fountain({.firstEmitter = 5, .x = -0.789f, .z = -24.73f}),
    fountain({.firstEmitter = 7, .x = 18.5f, .z = -15.5f}),
    fountain({.firstEmitter = 9, .x = -22.8f, .z = -15.4f}),
    fountain({.firstEmitter = 11, .x = 20.5f, .z = 27.9f}),
    fountain({.firstEmitter = 13, .x = -23.5f, .z = 27.9f}),
    resetOrbit(),
    orbitHold(27),
    fade(Black), orbitHold(6),

    // Closing: the logo over the sky while the camera drifts back to the origin.
    scene(6, "Closing"),
    hide(SlotLargeStatue), hide(SlotRainbow), hide(SlotSwirl), hide(SlotOrbitCentre),
    fade(White),
    overlay(OverlayClosingLogo, {.x = 0, .y = 0, .width = 1, .height = 1, .picture = "vlogo.tga", .alpha = 0.5f}),
    sky("egbolt.tga"),
    hold(8, WithCamera),
    fade(Black), hold(6, WithCamera),
};
const int TimelineStepCount = int(sizeof TimelineScript / sizeof TimelineScript[0]);
