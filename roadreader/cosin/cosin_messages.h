// Where messages of the COSIN road library go. kxRoadInitialize sets the
// COSIN message callback and threshold (none and 0 at start; process-wide);
// the library sends its messages, and the loader its own, through
// CosinMessageBridge.
#pragma once

#include "KXRoadReader/KXRoadReader.h"

namespace KX::Road {

void SetCosinMessageSettings(MessageCallback callback, int threshold);
MessageCallback GetCosinMessageCallback();
int GetCosinThreshold();

// One message of the COSIN road library (text without its line end): with a
// COSIN callback set, the callback gets level and text followed by "\n";
// without one, text and "\n" are written to standard output (flushed) when
// level is at least the threshold, else dropped. Serialised across threads;
// a null text is empty.
void CosinMessageBridge(int level, const char* text);

}  // namespace KX::Road
