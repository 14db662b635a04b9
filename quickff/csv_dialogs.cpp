/*
 * The editor's Save CSV and Load CSV commands: a file dialog, the file, and a warning
 * box when it fails. Kept apart from csv.cpp so that programs without a window system
 * (the batch runner) read and write grids without linking any dialog.
 */
#include "quickff/csv.h"

#include <optional>

int quick_ff_save_csv(PlatWindow owner) {
    PlatFileDialog dialog;
    dialog.title = "Save quick finite-fault grid CSV";
    dialog.filters = {{"CSV file", "*.csv"}, {"All files", "*.*"}};
    dialog.initial_name = "quick_finite_fault_grid.csv";
    dialog.default_extension = "csv";
    dialog.overwrite_prompt = true;
    std::optional<std::filesystem::path> path = plat_save_file_dialog(owner, dialog);
    if (!path) return 0;
    std::string error;
    if (quick_ff_write_csv_file(*path, &error)) return 1;
    // A grid the user believes saved but is not would be lost on the next edit.
    std::string text = "The quick finite-fault grid was NOT saved.\n" + error;
    plat_message_box(owner, text, QUICK_FF_EDITOR_BOX_TITLE, PlatBoxButtons::Ok, PlatBoxIcon::Warning);
    return 0;
}

int quick_ff_load_csv(PlatWindow owner) {
    PlatFileDialog dialog;
    dialog.title = "Load quick finite-fault grid CSV";
    dialog.filters = {{"CSV / text file", "*.csv;*.txt"}, {"CSV file", "*.csv"}, {"All files", "*.*"}};
    dialog.initial_name = "quick_finite_fault_grid.csv";
    dialog.must_exist = true;
    std::optional<std::filesystem::path> path = plat_open_file_dialog(owner, dialog);
    if (!path) return 0;
    std::string message;
    QuickFFLoadResult r = quick_ff_read_csv_file(*path, nullptr, &message);
    if (r == QUICK_FF_LOAD_OK) return 1;
    plat_message_box(owner, message, QUICK_FF_EDITOR_BOX_TITLE, PlatBoxButtons::Ok, PlatBoxIcon::Warning);
    return 0;
}
