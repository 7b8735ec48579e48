#include "engine/ThumbPrefetch.h"

#include "engine/Image.h"
#include "imaging/Imaging.h"

#include <algorithm>
#include <system_error>

int ThumbnailPrefetch::WorkerCount() {
    // A decode takes about as long as the rest of an add on the main thread:
    // a few workers keep ahead of it, more would only take processor time
    // from it.
    const int processors = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(processors / 2, 1, 4);
}

ThumbnailPrefetch::ThumbnailPrefetch(const std::vector<std::string>& paths) {
    entries_.resize(paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        entries_[i].path = paths[i];
    // A list of one gains nothing from a worker.
    const int workers = paths.size() > 1 ? WorkerCount() : 0;
    ahead_ = static_cast<size_t>(workers) * 2 + 1;
    for (int i = 0; i < workers; ++i) {
        try {
            workers_.emplace_back(&ThumbnailPrefetch::Work, this);
        } catch (const std::system_error&) {
            break; // no more threads: the adds make the rest themselves
        }
    }
}

ThumbnailPrefetch::~ThumbnailPrefetch() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : workers_)
        t.join();
    for (Entry& e : entries_)
        if (e.thumbnail)
            ImgFree(e.thumbnail);
}

int ThumbnailPrefetch::NextToStart() const {
    for (size_t i = nextStart_; i < entries_.size() && i < takeFrom_ + ahead_; ++i)
        if (entries_[i].state == State::Waiting)
            return static_cast<int>(i);
    return -1;
}

void ThumbnailPrefetch::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        int i = -1;
        changed_.wait(lock, [&] { return stop_ || (i = NextToStart()) >= 0; });
        if (stop_)
            return;
        Entry& e = entries_[static_cast<size_t>(i)];
        e.state = State::Working;
        nextStart_ = static_cast<size_t>(i) + 1;
        const std::string path = e.path;
        lock.unlock();

        // The facts the add reads, then the picture it would make.
        ImgFileInfoRecord facts{};
        FILETIME time{};
        HGLOBAL thumbnail = nullptr;
        const bool read = ImgFileInfo(path.c_str(), 0, &facts) && GetFileWriteTime(path, time);
        if (read &&
            (facts.formatCode == IMG_FMT_JPEG || facts.formatCode == IMG_FMT_JPEG_PROGRESSIVE))
            thumbnail = CImageOpe::JpegThumbnail(path, facts.width, facts.height);

        lock.lock();
        e.read = read;
        e.facts = facts;
        e.thumbnail = thumbnail;
        e.time = time;
        e.state = State::Done;
        changed_.notify_all();
    }
}

bool ThumbnailPrefetch::Take(const std::string& path, ImgFileInfoRecord& facts, FILETIME& time,
                             HGLOBAL& thumbnail) {
    thumbnail = nullptr;
    std::unique_lock<std::mutex> lock(mutex_);
    size_t i = takeFrom_;
    while (i < entries_.size() && entries_[i].path != path)
        ++i;
    if (i == entries_.size())
        return false;
    for (size_t k = takeFrom_; k < i; ++k)
        if (entries_[k].state == State::Waiting)
            entries_[k].state = State::Passed;
    takeFrom_ = i + 1;
    Entry& e = entries_[i];
    if (e.state == State::Waiting) // not started yet: the add is quicker reading it itself
        e.state = State::Passed;
    changed_.notify_all();
    changed_.wait(lock, [&] { return e.state != State::Working; });
    if (e.state != State::Done || !e.read)
        return false;
    const ImgFileInfoRecord seen = e.facts;
    const FILETIME seenTime = e.time;
    HGLOBAL made = e.thumbnail;
    e.thumbnail = nullptr;
    lock.unlock();
    // The file as it is now: the size and last-write time it was read with.
    WIN32_FILE_ATTRIBUTE_DATA now{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &now) ||
        (now.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || now.nFileSizeHigh != 0 ||
        now.nFileSizeLow != seen.fileSize ||
        CompareFileTime(&now.ftLastWriteTime, &seenTime) != 0) {
        if (made)
            ImgFree(made);
        return false;
    }
    facts = seen;
    time = seenTime;
    thumbnail = made;
    return true;
}

int ThumbnailPrefetch::MadeCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                           [](const Entry& e) { return e.state == State::Done; }));
}

PrefetchScope::PrefetchScope(CImageOpe& engine, ThumbnailPrefetch& prefetch)
    : engine_(engine), previous_(engine.Prefetch) {
    engine.Prefetch = &prefetch;
    engine.ForgetAlbumNumbers();
}

PrefetchScope::~PrefetchScope() {
    engine_.Prefetch = previous_;
    engine_.ForgetAlbumNumbers();
}
