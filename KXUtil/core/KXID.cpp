// This file contains the identifier operations and the identifier generator.
#include "KXUtil/KXID.h"

namespace KX {

// Built on the first call, which the language makes thread-safe; later calls return the same
// object.
const ID& ID::GetInitial() {
    static const ID initial;
    return initial;
}

ID ID::GetNext() const {
    ID next;
    next.value = value + 1u;
    return next;
}

bool operator==(const _KX_ID& a, const _KX_ID& b) { return a.value == b.value; }
bool operator!=(const _KX_ID& a, const _KX_ID& b) { return a.value != b.value; }
// Order is purely numeric, so an identifier issued after the wrap to 0 sorts before older ones.
bool operator<(const _KX_ID& a, const _KX_ID& b) { return a.value < b.value; }
bool operator<=(const _KX_ID& a, const _KX_ID& b) { return a.value <= b.value; }
bool operator>(const _KX_ID& a, const _KX_ID& b) { return a.value > b.value; }
bool operator>=(const _KX_ID& a, const _KX_ID& b) { return a.value >= b.value; }

// Advances before returning, so m_last is the newest identifier issued. A copied generator repeats
// the original's next values.
ID IDGenerator::GetNewID() {
    m_last = m_last.GetNext();
    return m_last;
}

}  // namespace KX
