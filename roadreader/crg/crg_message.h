// The message printer of the road reader's OpenCRG layer. Every message of
// the library goes through it: the flat functions' failures, the readers'
// warnings and, from worker threads, the grid evaluation's NaN reports.
//
// Levels: 0 NONE, 1 FATAL, 2 WARNING, 3 NOTICE, 4 INFO, 5 DEBUG. A message is
// printed when the printer's level is above 0 and the message's level is not
// above it. A printed message goes to the callback when one is set, else to
// standard error as "%7s: %s" (level name right-aligned, then the text).
// Printing is serialised (one message at a time, callbacks included); the
// level and the callback are process-wide.
#pragma once

#include "KXRoadReader/KXRoadReader.h"

namespace KX::Road::Crg {

inline constexpr int kDefaultMsgLevel = kMsgNotice;

// A level from 0 to 5 becomes the printer's level; other values are ignored.
void crgMsgSetLevel(int level);
int crgMsgGetLevel();
// A null callback sends later messages to standard error.
void crgMsgSetCallback(MessageCallback callback);
MessageCallback crgMsgGetCallback();
// "NONE" .. "DEBUG"; "UNKNOWN" outside 0 .. 5.
const char* crgMsgGetLevelName(int level);
// Whether a message of this level is printed at the current level.
bool crgMsgIsPrintable(int level);
// Prints text as it is (a '%' in it stays a '%').
void crgMsgPrintText(int level, const char* text);
// Prints the printf-style formatted text.
void crgMsgPrint(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace KX::Road::Crg
