// Messages of the road reader: every text goes to the message printer of the
// OpenCRG layer (crg/crg_message.h), from any thread.
#pragma once

#include <string>

namespace KX::Road {

// Sends text as it is at level.
void PrintMessage(int level, const std::string& text);

}  // namespace KX::Road
