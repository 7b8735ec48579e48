// Thumbnails made ahead: while the main thread adds the files of a list one
// by one, worker threads read the following files' picture information and
// decode the JPEGs among them at their reduced scale, fitted into the
// thumbnail box, in list order and a few files ahead. The add takes what was
// read when the file is still as it was read and otherwise reads it itself,
// so that what an add does, finds and reports stays the same; a list that
// ends early (Stop, the album's limit) just leaves the rest unmade.
#pragma once

#include "imaging/Imaging.h"

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ThumbnailPrefetch {
public:
    // Starts preparing the thumbnails of the files, in this order.
    explicit ThumbnailPrefetch(const std::vector<std::string>& paths);
    // Stops the workers (a picture being made is finished first) and frees
    // every picture not taken.
    ~ThumbnailPrefetch();
    ThumbnailPrefetch(const ThumbnailPrefetch&) = delete;
    ThumbnailPrefetch& operator=(const ThumbnailPrefetch&) = delete;

    // What the workers read of the next entry of path in the list (entries
    // before it are passed over; waits while it is being read): true when
    // they read it as a picture and the file still has the size and
    // last-write time they saw; facts and time are then its information
    // record and last-write time, and thumbnail the thumbnail picture they
    // made of a JPEG (null for other formats; the caller frees it). False
    // when they did not read it (not started yet, not a picture, not in the
    // list) or the file has changed since: the caller reads it itself.
    bool Take(const std::string& path, ImgFileInfoRecord& facts, FILETIME& time,
              HGLOBAL& thumbnail);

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
        // Read as a picture: its information record and last-write time.
        bool read = false;
        ImgFileInfoRecord facts{};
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
