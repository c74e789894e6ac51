// UTF-8 conversion of the library's wide strings: the project's shared codec
// under the library's name, KX::Utf8 (ToWide, FromWide and their strict forms).
#pragma once

#include "utf8_codec.h"

namespace KX {
namespace Utf8 = ::utf8codec;
}  // namespace KX
