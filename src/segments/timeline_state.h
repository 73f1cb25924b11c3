// Everything the show changes while it plays, kept as the loading phase leaves it, so that
// the player can jump anywhere on the timeline and be in the state a run started there
// with --from is in: the Random sequence, the particle list and the camera pair its
// particles store, the engine-wide scene values, the cameras the segments copy into the
// scenes, the global tint, the rippled wave grid, and the render state (render/render.h:
// draw state, matrices, colour, texture) as a plain value.
#pragma once

// The program-side state (no GL); Restore may run any number of times after one Save.
void SaveLoadedState();
void RestoreLoadedState();

// The render side; the GL context must be current.
void SaveLoadedRenderState();
void RestoreLoadedRenderState();
