/*
 * The library lock: one process-wide mutex, and HDF5's error printing turned off on each
 * thread that takes it.
 */
#include "tools/batch/library_lock.h"

#include <hdf5.h>

#include <mutex>

namespace {

std::mutex g_library_lock;   // see BatchLibraryLock

}  // namespace

BatchLibraryLock::BatchLibraryLock() {
    lock();
}

BatchLibraryLock::~BatchLibraryLock() {
    if (held_) unlock();
}

void BatchLibraryLock::lock() {
    g_library_lock.lock();
    held_ = true;
    thread_local bool quiet = false;
    if (!quiet) {
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        quiet = true;
    }
}

void BatchLibraryLock::unlock() {
    held_ = false;
    g_library_lock.unlock();
}
