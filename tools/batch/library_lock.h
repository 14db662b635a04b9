/*
 * The one lock around the libraries that are not thread-safe, for every program that
 * writes their files from threads of its own: the batch runner's scenarios side by
 * side, the forecast build's unit sources and the Python module's runs.
 */
#pragma once

// NetCDF (with HDF5 below it) and GMT keep state of their own that two threads must not
// touch at once: every file the batch runner writes through them is written holding
// this one process-wide lock, so scenarios side by side take turns there and only there.
// Held while alive (from construction, or between lock and unlock).
// HDF5 prints its error stack for every miss NetCDF makes on purpose (an attribute it
// looks for) on any thread but the one NetCDF set up on; the first hold on each thread
// turns that printing off there, as NetCDF does for its own thread.
class BatchLibraryLock {
public:
    BatchLibraryLock();
    ~BatchLibraryLock();
    BatchLibraryLock(const BatchLibraryLock &) = delete;
    BatchLibraryLock &operator=(const BatchLibraryLock &) = delete;
    void lock();
    void unlock();

private:
    bool held_ = false;
};
