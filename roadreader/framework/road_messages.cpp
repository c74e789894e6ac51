// This file hands the road reader's messages to the OpenCRG layer's printer.
#include "framework/road_messages.h"

#include "crg/crg_message.h"

namespace KX::Road {

void PrintMessage(int level, const std::string& text) { Crg::crgMsgPrintText(level, text.c_str()); }

}  // namespace KX::Road
