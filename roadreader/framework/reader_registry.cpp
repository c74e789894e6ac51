// This file keeps the set of live road readers handed out by kxRoadOpen.
#include "framework/reader_registry.h"

#include <mutex>
#include <unordered_map>

#include "framework/road_exceptions.h"

namespace KX::Road {

namespace {

// KX::IBase is a virtual base, so a handle cannot be turned back into a RoadReader with
// static_cast; the map therefore keeps the typed pointer beside the handle.
struct Registry {
    std::mutex lock;
    std::unordered_map<const KX::IBase*, RoadReader*> readers;
};

Registry& GetRegistry() {
    static Registry* registry = new Registry;  // outlives every static destructor
    return *registry;
}

}  // namespace

namespace {

RoadInfo InfoOf(const IRoadReader& r) {
    RoadInfo info;
    info.meshType = r.GetMeshType();
    info.uMin = r.GetUMin();
    info.uMax = r.GetUMax();
    info.vMin = r.GetVMin();
    info.vMax = r.GetVMax();
    info.uIncrement = r.GetUIncrement();
    info.vIncrement = r.GetVIncrement();
    info.length = r.GetLength();
    info.defaultPointCount = r.GetNumberOfDefaultPoints();
    info.defaultTriaCount = r.GetNumberOfDefaultTriaElements();
    return info;
}

}  // namespace

void OpenAndHandOut(RoadReader* created, const char* path, double scale, KX::IBase** handle,
                    RoadInfo* info) {
    const KX::ItfPtr<RoadReader> reader(created);  // destroys it on every failure
    reader->Open(path, scale);
    // The information is gathered in a local first, so an exception here or in AdoptReader leaves
    // both outputs untouched.
    const RoadInfo filled = info != nullptr ? InfoOf(*reader.GetInterface()) : RoadInfo();
    *handle = AdoptReader(reader);
    if (info != nullptr) *info = filled;
}

KX::IBase* AdoptReader(RoadReader* reader) {
    KX::IBase* handle = reader;
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    // The entry goes in before the reference is taken: if emplace throws, no extra reference is
    // left to keep the reader alive.
    r.readers.emplace(handle, reader);
    reader->AddRef();
    return handle;
}

IRoadReader* GetReaderItf(KX::IBase* handle) {
    if (handle == nullptr) throw ArgumentNull("GetReaderItf", "pItf");
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto it = r.readers.find(handle);
    if (it == r.readers.end()) throw ArgumentNull("GetReaderItf", "pReader");
    // No reference is added for the caller and the lock ends here, so the pointer is good only
    // until the handle is closed.
    return it->second;
}

bool CloseReader(KX::IBase* handle) {
    if (handle == nullptr) return false;
    RoadReader* reader = nullptr;
    {
        Registry& r = GetRegistry();
        std::lock_guard<std::mutex> guard(r.lock);
        const auto it = r.readers.find(handle);
        if (it == r.readers.end()) return false;
        reader = it->second;
        // Erasing under the lock lets just one of two competing closes find the entry. Release
        // follows outside the lock, so destroying a reader does not hold up lookups of other
        // handles.
        r.readers.erase(it);
    }
    reader->Release();
    return true;
}

}  // namespace KX::Road
