/*
 * Copies a compound file's bytes into a movable global block, wraps the block as lock-bytes and
 * opens it read-only as the root storage. ReadStream walks the slash-separated storage names from
 * that root down to the final stream and reads it whole. ReadStream returns data only when the
 * constructor opened the root, which ok() reports. The destructor releases the root before the
 * lock-bytes beneath it.
 */
#include "imaging/FpxStorage.h"

#include <windows.h>

#include <cstring>
#include <new>

namespace imaging {

namespace {

// Uses the ANSI code page; a failed conversion yields an empty name, so the open that uses it
// fails.
std::wstring Wide(const std::string& s) {
    std::wstring w(s.size() + 1, L'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), int(s.size()), w.data(), int(w.size()));
    w.resize(n > 0 ? size_t(n) : 0);
    return w;
}

// Nulls the pointer so a later release does nothing.
template <class T> void Release(T*& p) {
    if (p)
        p->Release();
    p = nullptr;
}

} // namespace

StorageSource::StorageSource(const uint8_t* data, size_t size) : size_(size) {
    // At least one byte is asked for, so an empty input still gets a block.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
    if (!block)
        return;
    if (void* p = GlobalLock(block)) {
        std::memcpy(p, data, size);
        GlobalUnlock(block);
    }
    // With TRUE the lock-bytes free the block on their last release; only on failure is it freed
    // here.
    if (FAILED(CreateILockBytesOnHGlobal(block, TRUE, &bytes_))) {
        GlobalFree(block);
        bytes_ = nullptr;
        return;
    }
    ULARGE_INTEGER length;
    length.QuadPart = size;
    // The block may be larger than asked, so the length is set to the file's own size.
    bytes_->SetSize(length);
    if (FAILED(StgOpenStorageOnILockBytes(bytes_, nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                                          nullptr, 0, &root_)))
        root_ = nullptr;
}

StorageSource::~StorageSource() {
    Release(root_);
    Release(bytes_);
}

bool StorageSource::ReadStream(const std::string& path, size_t limit, std::vector<uint8_t>& out) {
    out.clear();
    if (!root_)
        return false;
    // Storages down the path, then the stream. Every storage on the way stays
    // open until the stream is read: closing a parent ends its children.
    std::vector<IStorage*> chain{root_};
    // Balances releasing every chain entry at the end, root included.
    root_->AddRef();
    IStream* stream = nullptr;
    size_t from = 0;
    bool ok = true;
    for (size_t slash; ok && (slash = path.find('/', from)) != std::string::npos;
         from = slash + 1) {
        IStorage* next = nullptr;
        ok = SUCCEEDED(chain.back()->OpenStorage(Wide(path.substr(from, slash - from)).c_str(),
                                                 nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr,
                                                 0, &next)) &&
             next;
        if (ok)
            chain.push_back(next);
    }
    ok = ok &&
         SUCCEEDED(chain.back()->OpenStream(Wide(path.substr(from)).c_str(), nullptr,
                                            STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream)) &&
         stream;
    STATSTG stat{};
    ok = ok && SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize.QuadPart <= limit &&
         stat.cbSize.QuadPart <= size_;
    if (ok) {
        try {
            out.resize(size_t(stat.cbSize.QuadPart));
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    size_t done = 0;
    while (ok && done < out.size()) {
        ULONG got = 0;
        // Chunks of at most 16 MiB fit a ULONG; a zero-byte read ends the loop as a failure.
        const ULONG want = ULONG(std::min<size_t>(out.size() - done, 1 << 24));
        if (FAILED(stream->Read(out.data() + done, want, &got)) || got == 0)
            ok = false;
        done += got;
    }
    Release(stream);
    while (!chain.empty()) {
        Release(chain.back());
        chain.pop_back();
    }
    if (!ok)
        out.clear();
    return ok;
}

} // namespace imaging
