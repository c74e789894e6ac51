// This file contains KX::IO::CreateStorage, the factory of every storage kind.
#include <stdexcept>

#include "KXUtil/KXStorage.h"
#include "io/XmlReader.h"
#include "io/XmlStorage.h"
#include "io/XmlWriter.h"

namespace KX::IO {

// Picks the storage class from kind; direction matters only to the sequential kind and
// allowSameNameStreams only to the DOM kind. A failed DOM open yields an empty pointer, while
// unsupported combinations throw.
KX::ItfPtr<IStorage> CreateStorage(const wchar_t* path, _enStorageType kind, _enIOType direction,
                                   bool allowSameNameStreams) {
    switch (kind) {
        case XmlDom: {
            KX::ItfPtr<IStorage> storage(static_cast<IStorage*>(new XmlStorage(allowSameNameStreams)));
            // A null path skips Open, so the caller gets a storage that is not yet opened.
            if (path && !storage->Open(path)) return {};
            return storage;
        }
        case XmlSequential:
            // Must come first: below, every direction other than Read gets a writer.
            if (direction == ReadWrite) throw std::runtime_error("Not supported");
            if (direction == Read) return KX::ItfPtr<IStorage>(static_cast<IStorage*>(new XmlReaderStorage(path, false)));
            return KX::ItfPtr<IStorage>(static_cast<IStorage*>(new XmlWriterStorage(path, false)));
        default:
            throw std::runtime_error("Not inplemented");
    }
}

}  // namespace KX::IO
