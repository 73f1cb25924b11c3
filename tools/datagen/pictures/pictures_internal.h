// The makers of the 2D pictures. Each returns a finished canvas; GeneratePictures writes them.
#pragma once

#include "common/canvas.h"
#include "common/text_render.h"
#include "segments/data_set.h"

// Sizes. Full-screen pictures are 4:3 like the show's camera; the corner box is square.
constexpr int FullWidth = 1024, FullHeight = 768;
constexpr int SpriteSide = 256;
constexpr int BrainSide = 128;
constexpr int GreetsWidth = 2048, GreetsHeight = 128;

Canvas MakeLoadingStrip(TextRenderer& text);
Canvas MakeGroupLogo(TextRenderer& text);
Canvas MakeTitleCard(TextRenderer& text);
Canvas MakeCornerLogo(TextRenderer& text);
Canvas MakeCredits(TextRenderer& text);
Canvas MakeGreetingsStrip(TextRenderer& text);

Canvas MakeBorder(TextRenderer& text);
Canvas MakeDoctor(TextRenderer& text);
Canvas MakeGlassware(TextRenderer& text);
Canvas MakeGridTexture();

Canvas MakeBubbleSprite();
Canvas MakeSmokeSprite();
Canvas MakeLensSprite();

Canvas MakeBrainFrame(TextRenderer& text, int frame);  // frame 0..BrainFrameCount-1

// Shared looks.
// Paints text with a soft coloured glow behind it (additive), for pictures shown on black.
void AddGlowingText(Canvas& canvas, const Mask& letters, Colour core, Colour glow, int glowRadius);
// Sets alpha = the brightest channel, the rule the player applies to pictures without alpha,
// so that a sprite's TGA alpha agrees with how it looks.
void AlphaFromBrightness(Canvas& canvas);
