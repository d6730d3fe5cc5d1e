// FontScaleScope: a bitmap font drawn at a given whole-number scale for as
// long as the scope lasts, then put back at the scale it had. The overlay
// and the scene's names share one font, and each sizes its letters to the
// window (text/FontScale.h) only while it measures and prints them.
#pragma once

#include "text/BitmapFont.h"

class FontScaleScope {
public:
    FontScaleScope(BitmapFont& font, int scale) : font_(font), before_(font.scale()) { font_.setScale(scale); }
    ~FontScaleScope() { font_.setScale(before_); }
    FontScaleScope(const FontScaleScope&) = delete;
    FontScaleScope& operator=(const FontScaleScope&) = delete;

private:
    BitmapFont& font_;  // not owned; outlives the scope
    int before_;        // the scale to put back
};
