// Export macro of the zqpostslv shared library (built with hidden visibility).
#pragma once

#define ZQ_EXPORT __attribute__((visibility("default")))
