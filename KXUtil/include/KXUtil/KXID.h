// Sequential 32-bit identifiers. _KX_ID is the plain record; KX::ID adds the
// operations; KX::IDGenerator issues 1, 2, 3, ... (unsigned arithmetic, so the
// value after 0xFFFFFFFF is 0). A generator belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "KXUtil/KXExport.h"

struct _KX_ID {
    uint32_t value;
};

namespace KX {

class KX_UTIL_API ID : public _KX_ID {
public:
    ID() : _KX_ID{0} {}
    ID(const _KX_ID& other) : _KX_ID{other.value} {}
    ID(const ID&) = default;
    ID& operator=(const ID&) = default;
    ID& operator=(ID&&) = default;

    // A process-wide identifier of value 0.
    static const ID& GetInitial();
    // This identifier plus one.
    ID GetNext() const;
};

KX_UTIL_API bool operator==(const _KX_ID& a, const _KX_ID& b);
KX_UTIL_API bool operator!=(const _KX_ID& a, const _KX_ID& b);
KX_UTIL_API bool operator<(const _KX_ID& a, const _KX_ID& b);
KX_UTIL_API bool operator<=(const _KX_ID& a, const _KX_ID& b);
KX_UTIL_API bool operator>(const _KX_ID& a, const _KX_ID& b);
KX_UTIL_API bool operator>=(const _KX_ID& a, const _KX_ID& b);

class KX_UTIL_API IDGenerator {
public:
    IDGenerator() = default;
    IDGenerator(const IDGenerator&) = default;
    IDGenerator& operator=(const IDGenerator&) = default;
    IDGenerator& operator=(IDGenerator&&) = default;

    // The identifier after the last one issued (the first call returns 1).
    ID GetNewID();

private:
    ID m_last;
};

}  // namespace KX
