// InputEvents: how the message pump hands keyboard and mouse events, already
// translated by the platform layer, to the input layer. Key events keep the
// key table, button events fill the per-frame buffer that pollInput drains,
// and motion events tell the poll to read the cursor.
#pragma once

#include "platform/InputEvent.h"

// Takes one event; button events beyond kMouseBufferSize in a frame are lost.
void handleInputEvent(const InputEvent& event);
