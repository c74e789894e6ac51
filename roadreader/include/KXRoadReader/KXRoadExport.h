// Export macro of the KXRoadReader shared library (built with hidden
// visibility). The flat kxRoad... functions are declared with KX_ROAD_C_API
// (extern "C"); C++ declarations that are exported use KX_ROAD_API.
#pragma once

#define KX_ROAD_API __attribute__((visibility("default")))
#ifdef __cplusplus
#define KX_ROAD_C_API extern "C" KX_ROAD_API
#else
#define KX_ROAD_C_API KX_ROAD_API
#endif
