// The demo's passes that run inside every frame, handed to the renderer as a
// record: the fade step, the particle fountains and the screen overlays.
#include "demo/demo.h"

const FramePassesRecord FramePasses = {stepFade, animateParticles, drawOverlays};
