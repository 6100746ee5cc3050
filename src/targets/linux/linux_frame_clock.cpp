// The frame clock on Linux: seconds as platformSeconds reads them, which is
// the wall clock for the GLUT programs and the virtual clock for the recorder
// (each side defines platformSeconds). The first measurement, with no
// previous time, takes 0.2 s as its interval; a time under one second was
// never measured, as neither clock reads such a time.
#include "platform/platform.h"

double platformFrameClockNow() { return platformSeconds(); }
double platformFrameClockUnitsPerSecond() { return 1.0; }
double platformFrameClockFirstOffset() { return 0.2; }
bool platformFrameClockIsUnset(double lastMeasureTime) { return lastMeasureTime < 1.0; }
