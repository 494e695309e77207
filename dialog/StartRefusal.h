#pragma once
// What a window logs when the engine refuses the start command.
#include "engine/UpgradeEngine.h"

// The operator's line for a refusal; null for START_ACCEPTED.
const char* StartRefusalText(START_REFUSAL refusal);
