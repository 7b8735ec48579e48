// The streams of a FlashPix file held in memory, read through the system's
// structured storage.
#pragma once

#include "imaging/FpxFormat.h"

#include <objidl.h>

namespace imaging {

class StorageSource : public FpxSource {
public:
    // Opens the compound file in the bytes (copied); ok() tells whether it opened.
    StorageSource(const uint8_t* data, size_t size);
    ~StorageSource() override;
    StorageSource(const StorageSource&) = delete;
    StorageSource& operator=(const StorageSource&) = delete;

    bool ok() const { return root_ != nullptr; }
    bool ReadStream(const std::string& path, size_t limit, std::vector<uint8_t>& out) override;

private:
    ILockBytes* bytes_ = nullptr;
    IStorage* root_ = nullptr;
    size_t size_ = 0;
};

} // namespace imaging
