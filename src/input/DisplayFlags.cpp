// The display toggles' storage; the start-up sequence sets their first values.
#include "input/DisplayFlags.h"

DisplayFlags displayFlags;
