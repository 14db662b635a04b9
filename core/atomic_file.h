/*
 * Files written whole or not at all.
 *
 * Every file the program writes goes to a temporary file in the target's directory
 * first and is renamed over the target only after every write, the flush and the
 * close succeeded. A failed write removes the temporary file and leaves an older file
 * of the target's name as it was, so a full disk or a vanished directory never leaves
 * a truncated file that looks like a result. The error text carries the system's
 * reason (strerror).
 *
 *     AtomicFile out;
 *     if (!atomic_file_open(&out, path, &error)) return false;
 *     fprintf(out.file, ...);                       // any stdio writes
 *     return atomic_file_commit(&out, &error);      // false: nothing was replaced
 */
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

struct AtomicFile {
    FILE *file = nullptr;               // open on the temporary file while writing
    std::filesystem::path target;
    std::filesystem::path temp;
};

// True when target may be written: nothing of that name, or a regular file. A
// directory, a pipe or a device in its place is refused with *error ("cannot write
// TARGET: REASON"): a rename would replace its name, and a writer appending in place
// (the outbox) would block on a pipe or pour into a device.
bool atomic_file_target_ok(const std::filesystem::path &target, std::string *error = nullptr);

// Opens a new temporary file beside target for binary writing. On failure *error
// (when given) says "cannot write TARGET: REASON".
bool atomic_file_open(AtomicFile *out, const std::filesystem::path &target, std::string *error = nullptr);

// Checks the stream, flushes and closes it and renames the temporary file over the
// target. On any failure the temporary file is removed and false returned.
bool atomic_file_commit(AtomicFile *out, std::string *error = nullptr);

// Gives up: closes and removes the temporary file; the target is untouched.
void atomic_file_abandon(AtomicFile *out);

// The whole file in one call.
bool write_file_atomically(const std::filesystem::path &target, const void *bytes, size_t size,
                           std::string *error = nullptr);

// Removes what a killed writer left in dir: files and directories whose name holds this
// program's temporary suffix ".tmp-PID-N" (anything may follow it) for a PID that is
// no running process. Returns how many were removed.
int atomic_file_remove_stale(const std::filesystem::path &dir);
