// Thumbnails made ahead: while the main thread adds the files of a list one
// by one, worker threads decode the following JPEGs at their reduced scale
// and fit them into the thumbnail box, in list order and a few files ahead.
// The add takes the prepared picture when it was made from the file as it is
// now and otherwise makes it itself, so that what an add does, finds and
// reports stays the same; a list that ends early (Stop, the album's limit)
// just leaves the rest unmade.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ImgFileInfoRecord;

class ThumbnailPrefetch {
public:
    // Starts preparing the thumbnails of the files, in this order.
    explicit ThumbnailPrefetch(const std::vector<std::string>& paths);
    // Stops the workers (a picture being made is finished first) and frees
    // every picture not taken.
    ~ThumbnailPrefetch();
    ThumbnailPrefetch(const ThumbnailPrefetch&) = delete;
    ThumbnailPrefetch& operator=(const ThumbnailPrefetch&) = delete;

    // The thumbnail made for the next entry of path in the list (entries
    // before it are passed over), when that file was a JPEG with the facts
    // given and the same last-write time; the caller frees it. Waits while it
    // is being made; null when it was not made or not made from this file.
    HGLOBAL Take(const std::string& path, const ImgFileInfoRecord& facts, const FILETIME& time);

    // How many entries the workers have finished so far.
    int MadeCount();

    // Workers for this machine.
    static int WorkerCount();

private:
    enum class State { Waiting, Working, Done, Passed };
    struct Entry {
        std::string path;
        State state = State::Waiting;
        HGLOBAL thumbnail = nullptr;
        uint32_t fileSize = 0, width = 0, height = 0;
        FILETIME time{};
    };
    void Work();
    // Under the lock: the index of the next entry a worker may start, or -1.
    int NextToStart() const;

    std::vector<Entry> entries_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t takeFrom_ = 0;  // entries before this one were taken or passed over
    size_t nextStart_ = 0; // entries before this one were started or passed over
    size_t ahead_ = 0;     // how far past takeFrom_ the workers may run
    bool stop_ = false;
};

// Makes the prefetch the engine's for as long as the scope lives.
class CImageOpe;
class PrefetchScope {
public:
    PrefetchScope(CImageOpe& engine, ThumbnailPrefetch& prefetch);
    ~PrefetchScope();
    PrefetchScope(const PrefetchScope&) = delete;
    PrefetchScope& operator=(const PrefetchScope&) = delete;

private:
    CImageOpe& engine_;
    ThumbnailPrefetch* previous_;
};
