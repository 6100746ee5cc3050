// The frame clock: it counts frames and, every few frames, measures the frame
// rate from the platform's frame clock; every per-second speed of the demo
// divides by the clamped rate. Apart from its time source, so that tests
// drive it with made-up times.
#include "render/render.h"

FrameClockRecord FrameClock = {60, 0, 0, 40, 40, 0};

bool frameClockCountFrame(FrameClockRecord& clock) {
  if (clock.measureInterval <= 3) clock.measureInterval = 4;
  // The counter is compared before it is incremented: a measurement comes
  // every measureInterval + 2 frames.
  if (clock.frameCounter++ > clock.measureInterval) {
    clock.frameCounter = 0;
    return true;
  }
  return false;
}

void frameClockMeasure(FrameClockRecord& clock, double now, double unitsPerSecond, double firstOffset,
                       bool lastTimeUnset) {
  if (lastTimeUnset) clock.lastMeasureTime = now - firstOffset;
  if (now != clock.lastMeasureTime) {
    // Counts measureInterval + 1 frames although measureInterval + 2 passed;
    // every per-second speed of the demo is tuned to this rate.
    clock.measuredRate = double(clock.measureInterval + 1) / ((now - clock.lastMeasureTime) / unitsPerSecond);
  }
  clock.lastMeasureTime = now;
}

void frameClockClamp(FrameClockRecord& clock) {
  clock.clampedRate = clock.measuredRate;
  if (clock.clampedRate < 15) clock.clampedRate = 15;
  if (clock.clampedRate > 2000) clock.clampedRate = 2000;
}
