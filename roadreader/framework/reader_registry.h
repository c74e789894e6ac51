// The live road readers behind the flat functions' handles. A handle is the
// reader seen as a KX::IBase pointer and holds the reader's only reference;
// it is looked up here before use, so a closed or foreign handle is refused
// instead of being cast. Guarded by a lock: different handles may be used on
// different threads.
#pragma once

#include "framework/road_reader.h"

namespace KX::Road {

// Opens a new reader (reference count 0) and hands it out: Open, the road's
// information when info is given, then the handle. On any failure the reader
// is destroyed, neither output is written and the exception is passed on.
void OpenAndHandOut(RoadReader* created, const char* path, double scale, KX::IBase** handle,
                    RoadInfo* info);

// Registers an opened reader and returns its handle, which takes a reference
// of its own.
KX::IBase* AdoptReader(RoadReader* reader);

// The reader of a live handle: ArgumentNull("GetReaderItf", "pItf") for a
// null handle, ArgumentNull("GetReaderItf", "pReader") for one that is not a
// live reader (code 1).
IRoadReader* GetReaderItf(KX::IBase* handle);

// Forgets the handle and drops its reference (destroying the reader when it
// was the last); false (nothing done) for a null
// or unknown handle.
bool CloseReader(KX::IBase* handle);

}  // namespace KX::Road
