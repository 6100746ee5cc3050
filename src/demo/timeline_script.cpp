// The show itself: the six scenes after loading, written down as one table of
// steps read top to bottom (timeline.cpp performs them). The small makers
// below only spell the steps; every time, place and name of the show is here.
#include "demo/demo.h"
#include "assets/assets.h"

namespace {
// A scene's mark and its name, which a video's chapters show.
constexpr ScriptStep scene(int number, const char* name) { return {OpScene, number, number, {}, name, false, nullptr}; }
constexpr ScriptStep show(int first, int last) { return {OpShowSlots, first, last, {}, nullptr, false, nullptr}; }
constexpr ScriptStep show(int slot) { return show(slot, slot); }
constexpr ScriptStep hide(int first, int last) { return {OpHideSlots, first, last, {}, nullptr, false, nullptr}; }
constexpr ScriptStep hide(int slot) { return hide(slot, slot); }
constexpr ScriptStep place(int first, int last, float x, float y, float z) {
  return {OpPlaceSlots, first, last, {x, y, z}, nullptr, false, nullptr};
}
constexpr ScriptStep place(int slot, float x, float y, float z) { return place(slot, slot, x, y, z); }
constexpr ScriptStep turn(int slot, float x, float y, float z) {
  return {OpTurnSlot, slot, slot, {x, y, z}, nullptr, false, nullptr};
}
constexpr ScriptStep sky(const char* name) { return {OpSkyTexture, SlotSkyFirst, SlotSkyLast, {}, name, false, nullptr}; }
constexpr ScriptStep landscape(int on) { return {OpLandscape, on, on, {}, nullptr, false, nullptr}; }
constexpr ScriptStep overlay(int id, float x, float y, float w, float h, const char* name, float r, float g,
                             float b, float alpha) {
  return {OpDefineOverlay, id, id, {x, y, w, h, r, g, b, alpha}, name, false, nullptr};
}
constexpr ScriptStep glide(int id, float x, float y, float speed) {
  return {OpMoveOverlay, id, id, {x, y, speed}, nullptr, false, nullptr};
}
constexpr ScriptStep unshow(int id) { return {OpHideOverlay, id, id, {}, nullptr, false, nullptr}; }
constexpr ScriptStep fade(float c) { return {OpFade, 0, 0, {c, c, c}, nullptr, false, nullptr}; }
constexpr ScriptStep snap(float c) { return {OpSnapFade, 0, 0, {c, c, c}, nullptr, false, nullptr}; }
constexpr ScriptStep shot(float ex, float ey, float ez, float lx, float ly, float lz, float limit, float damping) {
  return {OpShot, 0, 0, {ex, ey, ez, lx, ly, lz, limit, damping}, nullptr, false, nullptr};
}
constexpr ScriptStep eye(float x, float y, float z) { return {OpPlaceCamera, 0, 0, {x, y, z}, nullptr, false, nullptr}; }
// Two emitters per origin double the particles there: fire-coloured, 42 up.
constexpr ScriptStep fountain(int first, float x, float z) {
  return {OpEmitters, first, first + 1, {x, 42, z, 4, 6.7f, 4, 0, 1, 0, 0, 15}, nullptr, false, nullptr};
}
constexpr ScriptStep resetRings() { return {OpResetRings, 0, 0, {}, nullptr, false, nullptr}; }
constexpr ScriptStep resetOrbit() { return {OpResetOrbit, 0, 0, {}, nullptr, false, nullptr}; }

constexpr bool WithCamera = true, NoCamera = false;
constexpr ScriptStep hold(float seconds, bool camera) { return {OpHold, 0, 0, {seconds}, nullptr, camera, nullptr}; }
constexpr ScriptStep ringHold(float seconds, float spinSpeed, float rateIncrement) {
  return {OpHold, 0, 0, {seconds, spinSpeed, rateIncrement}, nullptr, WithCamera, ringAnimation};
}
constexpr ScriptStep orbitHold(float seconds) { return {OpHold, 0, 0, {seconds}, nullptr, NoCamera, orbitAnimation}; }

constexpr float Black = 0, White = 1;
}  // namespace

const ScriptStep TimelineScript[] = {
    // Opening: the sculpture from close by, five slow shots.
    scene(1, "Opening"),
    show(SlotStatue),
    shot(0.4f, 1.8f, -1.7f, 0.4f, 1.8f, 0, 0.1f, 0.8f), hold(2, WithCamera),
    shot(-0.4f, 1.8f, -1.7f, -0.4f, 1.8f, 0, 0.0008f, 0.98f), hold(5, WithCamera),
    shot(-0.58f, 1.2f, -1.5f, -0.4f, 1.8f, 0, 0.001f, 0.98f), hold(4, WithCamera),
    shot(0, 1.8f, -1.7f, 0, 1.8f, 0, 0.0008f, 0.98f), hold(5, WithCamera),
    shot(0, 1.7f, -1.8f, 0, 1.8f, 0, 0.0008f, 0.98f), hold(3, WithCamera),

    // Logo: slides in from above left over five seconds, then the picture fades to black.
    scene(2, "Logo"),
    overlay(OverlayOpeningLogo, -1, -1, 1, 1, "elogo.tga", 1, 1, 1, 1),
    glide(OverlayOpeningLogo, 0, 0, 0.2f),
    shot(-3, 2, -6, -3, 2, 0, 0.008f, 0.99f), hold(6, WithCamera),
    fade(Black), hold(6, WithCamera),
    unshow(OverlayOpeningLogo),

    // Landscape: the ring group on the height field, cut to while the screen is black.
    scene(3, "Landscape"),
    hide(SlotStatue),
    show(SlotRingBase), show(SlotRingGroup, SlotLastRing),
    sky("egbolt3.tga"),
    landscape(1),
    place(SlotStatue, SlotLastRing, 256, 0, -256),
    place(SlotRingBase, 256, -0.45f, -256),
    place(SlotOrbitCentre, 0, 0, 0),
    shot(260, 2, -262, 264, 2, -280, -1, 0.98f), hold(1, WithCamera),
    eye(248, 2, -262),
    snap(White),
    shot(260, 2, -262, 264, 2, -280, 0.04f, 0.98f), hold(4, WithCamera),
    shot(260, 2, -260, 256, 3, -256, 0.04f, 0.98f), hold(3, WithCamera),
    shot(260, 3, -256, 256, 2, -256, 0.04f, 0.98f), hold(3, WithCamera),
    shot(256, 3, -260, 256, 1, -256, 0.04f, 0.98f), hold(3, WithCamera),
    shot(260, 3, -264, 256, 1, -256, 0.04f, 0.98f), hold(3, WithCamera),
    shot(252, 4, -264, 256, 1, -256, 0.04f, 0.98f), hold(3, WithCamera),
    shot(250, 4, -266, 256, 1, -256, 0.01f, 0.98f), hold(4, WithCamera),
    shot(252, 3, -264, 256, 0, -256, 0.2f, 0.98f), hold(4, WithCamera),
    shot(260, 3, -264, 256, 1, -256, 0.04f, 0.98f), hold(3, WithCamera),
    shot(256, 0.23f, -264, 256, 1, -256, 0.02f, 0.97f), hold(4, WithCamera),
    shot(256.8f, 0.18f, -262.8f, 256, 0.5f, -256, 0.03f, 0.97f), hold(4, WithCamera),
    shot(260, 0.18f, -263.6f, 256, 0.5f, -256, 0.03f, 0.97f), hold(4, WithCamera),
    shot(264, 0.18f, -256, 264, 0.5f, -256, 0.03f, 0.97f), hold(4, WithCamera),
    shot(256, 0.15f, -248, 256, 1, -256, 0.03f, 0.98f), hold(4, WithCamera),
    shot(260, 0.15f, -248, 256, 1, -256, 0.01f, 0.98f), hold(4, WithCamera),
    shot(252, 0.15f, -248, 256, 1, -256, 0.02f, 0.98f), hold(4, WithCamera),
    shot(248, 0.15f, -248, 256, 1, -256, 0.02f, 0.98f), hold(4, WithCamera),
    shot(256, 3, -250, 256, 3, -256, 0.03f, 0.98f), hold(6, WithCamera),

    // Rings: the rings bob, the swirl spins, the picture strip crosses the screen.
    scene(4, "Rings"),
    show(SlotRainbow), show(SlotSwirl),
    place(SlotRainbow, 240, 0, -258),
    turn(SlotRainbow, 0, 270, 0),
    shot(252, 3.4f, -262, 256, 3.4f, -256, 0.03f, 0.98f),
    resetRings(),
    ringHold(6, 20, 0.02f),
    glide(201, -1, 0.82f, 0.2f), glide(203, -1, 0.82f, 0.2f), glide(205, -1, 0.82f, 0.2f),
    glide(207, -1, 0.82f, 0.2f), glide(209, -1, 0.82f, 0.2f),
    glide(202, -1, 0.72f, 0.2f), glide(204, -1, 0.72f, 0.2f), glide(206, -1, 0.72f, 0.2f),
    glide(208, -1, 0.72f, 0.2f),
    shot(260.8f, 1.6f, -260.8f, 256, 1.7f, -256, 0.02f, 0.98f), ringHold(6, 50, 0.02f),
    shot(257.2f, 1.7f, -263.2f, 256, 1.7f, -256, 0.02f, 0.98f), ringHold(6, 50, 0.02f),
    shot(263.2f, 1.4f, -261.2f, 256, 1.8f, -256, 0.02f, 0.98f), ringHold(6, 50, 0.02f),
    shot(261.6f, 1.3f, -261.6f, 256, 1.5f, -256, 0.01f, 0.98f), ringHold(6, 50, 0.01f),
    shot(257.6f, 1.3f, -263.2f, 256, 1.5f, -256, 0.01f, 0.98f), ringHold(6, 50, 0.01f),
    fade(Black), ringHold(5, 50, 0.01f),

    // Orbit: cut to the origin in the dark, then circle the large sculpture
    // among the fountains while the picture comes back.
    scene(5, "Orbit"),
    shot(0, 0, 0, 0, 0, 0, -1, 0.98f), hold(0.2f, WithCamera),
    landscape(0),
    fade(White),
    hide(SlotRingBase), hide(SlotRingGroup, SlotLastRing),
    sky("egbolt2.tga"),
    hide(SlotRainbow), hide(SlotStatue), hide(SlotSwirl),
    show(SlotLargeStatue),
    place(SlotLargeStatue, 0, 43.8f, 0),
    turn(SlotLargeStatue, 345, 0, 0),
    show(SlotOrbitCentre),
    fountain(1, -32, 5.3f),
    fountain(3, 30, 5.3f),
    fountain(5, -0.789f, -24.73f),
    fountain(7, 18.5f, -15.5f),
    fountain(9, -22.8f, -15.4f),
    fountain(11, 20.5f, 27.9f),
    fountain(13, -23.5f, 27.9f),
    resetOrbit(),
    orbitHold(27),
    fade(Black), orbitHold(6),

    // Closing: the logo over the sky while the camera drifts back to the origin.
    scene(6, "Closing"),
    hide(SlotLargeStatue), hide(SlotRainbow), hide(SlotSwirl), hide(SlotOrbitCentre),
    fade(White),
    overlay(OverlayClosingLogo, 0, 0, 1, 1, "vlogo.tga", 1, 1, 1, 0.5f),
    sky("egbolt.tga"),
    hold(8, WithCamera),
    fade(Black), hold(6, WithCamera),
};
const int TimelineStepCount = int(sizeof TimelineScript / sizeof TimelineScript[0]);
