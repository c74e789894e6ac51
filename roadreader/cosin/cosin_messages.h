// Where messages of the COSIN road library go: the caller's callback, else
// standard output for levels from the threshold up. Both are set by
// kxRoadInitialize (none and 0 at start); process-wide.
#pragma once

#include "KXRoadReader/KXRoadReader.h"

namespace KX::Road {

void SetCosinMessageSettings(MessageCallback callback, int threshold);
MessageCallback GetCosinMessageCallback();
int GetCosinThreshold();

}  // namespace KX::Road
