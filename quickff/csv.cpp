/*
 * Saving and loading the quick finite-fault grid; the layouts are described in csv.h.
 *
 * Loading reads every line into a list of cell records first and touches the grid
 * only at the end, so every failure leaves the program as it was. The line classifier
 * applies its rules in a fixed order (see classify_line): legacy header, column
 * headers, list rows, the legacy flag, column-letter headers, inline references, and
 * finally matrix rows with or without a row number, including rows of unquoted triples.
 */
#include "quickff/csv.h"

#include "core/atomic_file.h"
#include "core/input_file.h"
#include "platform/status.h"
#include "quickff/grid.h"
#include "source/fault.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

const char *const QUICK_FF_CSV_OPEN_FAILED_MESSAGE = "Failed to open quick finite-fault CSV.";
const char *const QUICK_FF_EDITOR_BOX_TITLE = "Finite fault editor";

static const char *const NO_CELLS_MESSAGE =
    "No valid finite-fault cells found. Accepted examples:\n"
    "  Legacy list: cell,rel_s,rel_d,slip_m,delay_s,dip_deg then A1,-2,-2,0.003,12,17\n"
    "  Matrix CSV: row,A,B,C then cells like \"12.5,60,15\"\n"
    "  Simple list: C3,12.5,60,15\n"
    "  Unquoted triples: 12.5,60,15,8,90,20";

// ---------------------------------------------------------------------------
// Saving

bool quick_ff_write_grid_csv(const QuickFFGrid *grid, FaultSettings *fault, const std::filesystem::path &path,
                             std::string *error) {
    AtomicFile out;
    if (!atomic_file_open(&out, path, error)) return false;
    float width = sanitize_fault_width_km(fault);
    int rows = grid->grid_rows, cols = grid->grid_cols;
    FILE *f = out.file;
    fprintf(f,
            "# Quick finite-fault Excel-style grid. Epicenter cell = active delay-0 cell. Rows=%d Cols=%d "
            "PatchLengthKm=%.9g PatchWidthKm=%.9g Row1=%s. Each cell is slip_m,delay_s,dip_deg.\n",
            rows, cols, (double)fault->fault_stamp_length_km, (double)width,
            grid->row1_is_shallow ? "shallow" : "deep");
    fprintf(f, "# This matrix format is meant to be easy to edit in Excel. Empty cells mean no patch.\n");
    fprintf(f, "row");
    for (int c = 0; c < cols; ++c) fprintf(f, ",%s", quick_ff_col_name(c));
    fprintf(f, "\n");
    for (int r = 0; r < rows; ++r) {
        fprintf(f, "%d", r + 1);
        for (int c = 0; c < cols; ++c) {
            const QuickFFCell &cell = grid->rows[r * cols + c];
            if (!cell.active && !(cell.slip_m > 0.0f))
                fprintf(f, ",");
            else
                fprintf(f, ",\"%.9g,%d,%.9g\"", (double)cell.slip_m, cell.delay_s, (double)cell.dip_deg);
        }
        fprintf(f, "\n");
    }
    fprintf(f, "\n# Legacy/list format is still accepted when loading:\n# cell,rel_s,rel_d,slip_m,delay_s,dip_deg\n");
    return atomic_file_commit(&out, error);
}

bool quick_ff_write_csv_file(const std::filesystem::path &path, std::string *error) {
    return quick_ff_write_grid_csv(&g_quick_ff_grid, &g_fault_settings, path, error);
}

// ---------------------------------------------------------------------------
// Reading helpers

static bool is_blank_char(char ch) {
    return ch == '\t' || ch == '\n' || ch == '\r' || ch == ' ';
}

static bool ieq(const std::string &a, const char *b) {
    size_t n = strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i])) return false;
    return true;
}

static bool starts_with_ci(const char *text, const char *prefix) {
    for (; *prefix; ++prefix, ++text)
        if (tolower((unsigned char)*text) != tolower((unsigned char)*prefix)) return false;
    return true;
}

// The CSV fields of a line: "," outside quotes ends a field, a double quote switches
// quoting, "" inside quotes is one quote, CR or LF ends the line. Tabs count as commas.
// Fields are trimmed of blanks and double quotes.
static std::vector<std::string> split_csv_line(const std::string &line) {
    std::vector<std::string> fields;
    std::string cur;
    bool quoted = false;
    size_t i = 0;
    for (; i < line.size(); ++i) {
        char ch = line[i] == '\t' ? ',' : line[i];
        if (ch == '\r' || ch == '\n') break;
        if (ch == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                cur += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (ch == ',' && !quoted) {
            fields.push_back(cur);
            cur.clear();
            if ((int)fields.size() >= QUICK_FF_CSV_MAX_FIELDS) break;
        } else {
            cur += ch;
        }
    }
    if ((int)fields.size() < QUICK_FF_CSV_MAX_FIELDS) fields.push_back(cur);
    for (std::string &f : fields) {
        size_t b = 0, e = f.size();
        while (b < e && (is_blank_char(f[b]) || f[b] == '"')) ++b;
        while (e > b && (is_blank_char(f[e - 1]) || f[e - 1] == '"')) --e;
        f = f.substr(b, e - b);
    }
    return fields;
}

// Leading numeric part of a field, 0 when there is none (as atof reads it).
static double leading_number(const std::string &field) {
    return strtod(field.c_str(), nullptr);
}

// Field that is one number and nothing else but trailing blanks.
static bool field_is_one_number(const std::string &field) {
    if (field.empty()) return false;
    char *end = nullptr;
    strtod(field.c_str(), &end);
    if (end == field.c_str()) return false;
    while (*end == ' ' || *end == '\t') ++end;
    return *end == 0;
}

// A whole number from 1 to 60 with only blanks after its digits.
static int field_row_number(const std::string &field) {
    const char *p = field.c_str();
    if (!isdigit((unsigned char)*p)) return 0;
    long v = 0;
    while (isdigit((unsigned char)*p)) {
        if (v < 1000) v = v * 10 + (*p - '0');
        ++p;
    }
    while (*p == ' ' || *p == '\t') ++p;
    if (*p) return 0;
    return v >= 1 && v <= QUICK_FF_MAX_SIDE ? (int)v : 0;
}

// A run of letters followed by text whose leading integer is at least 1 ("C3", "AB12x").
static bool field_is_cell_reference(const std::string &field, int *row, int *col) {
    const char *after = nullptr;
    int column = quick_ff_letters_to_column_number(field.c_str(), &after);
    if (after == field.c_str()) return false;
    long number = strtol(after, nullptr, 10);
    if (number < 1) return false;
    *col = column - 1;
    *row = number > 100000000 ? 100000000 : (int)number - 1;
    return true;
}

// One to three letters followed by the end of the field or a blank.
static bool field_is_column_letters(const std::string &field) {
    size_t n = 0;
    while (n < field.size() && isalpha((unsigned char)field[n])) ++n;
    if (n < 1 || n > 3) return false;
    return n == field.size() || field[n] == ' ' || field[n] == '\t';
}

// Values read from list forms: refused when not finite or out of range.
static bool values_in_range(double slip, double delay, double dip) {
    if (!std::isfinite(slip) || !std::isfinite(delay) || !std::isfinite(dip)) return false;
    if (!std::isfinite((float)slip) || !std::isfinite((float)dip)) return false;
    return slip <= QUICK_FF_MAX_SLIP_M && delay <= QUICK_FF_MAX_DELAY_S && delay > -QUICK_FF_MAX_DELAY_S;
}

// ---------------------------------------------------------------------------
// The loader's state and its line classifier

struct PendingHeader {
    int rows, cols;
    std::optional<float> length_km, width_km;
    std::optional<int> row1_is_shallow;
};

struct LoadState {
    PendingHeader header;
    QuickFFLoadedCell records[QUICK_FF_MAX_CELLS];
    int count = 0;
    int max_row = -1, max_col = -1;
    int matrix_counter = 0;
    bool legacy_header = false;
    QuickFFLoadReport report;
    float default_dip_deg = 15.0f;   // the dip of cells that give none: the settings' dip
};

static void add_record(LoadState *st, int row, int col, float slip, int delay, float dip) {
    quick_ff_loaded_cell_add(row, col, slip, delay, dip, &st->count, &st->max_row, &st->max_col, st->records);
}

// A list-form record whose numbers were read with leading_number.
static bool add_list_record(LoadState *st, int row, int col, double slip, double delay, double dip) {
    if (!values_in_range(slip, delay, dip)) {
        st->report.refused_values++;
        return false;
    }
    add_record(st, row, col, (float)slip, (int)delay, (float)dip);
    return true;
}

static void read_header_comment(PendingHeader *h, const char *line) {
    if (const char *p = strstr(line, "Rows=")) {
        long v = strtol(p + 5, nullptr, 10);
        if (v > 0) h->rows = v > 100000 ? 100000 : (int)v;
    }
    if (const char *p = strstr(line, "Cols=")) {
        long v = strtol(p + 5, nullptr, 10);
        if (v > 0) h->cols = v > 100000 ? 100000 : (int)v;
    }
    if (const char *p = strstr(line, "PatchLengthKm=")) {
        double v = strtod(p + 14, nullptr);
        if (std::isfinite(v) && v > 0.0) {
            float f = (float)v;
            h->length_km = f < 5.0f ? 5.0f : (f > 600.0f ? 600.0f : f);
        }
    }
    if (const char *p = strstr(line, "PatchWidthKm=")) {
        double v = strtod(p + 13, nullptr);
        if (std::isfinite(v) && v > 0.0) h->width_km = (float)v;
    }
    if (const char *p = strstr(line, "Row1=")) {
        if (starts_with_ci(p + 5, "deep"))
            h->row1_is_shallow = 0;
        else if (starts_with_ci(p + 5, "shallow"))
            h->row1_is_shallow = 1;
    }
}

// Rule 7: a matrix row, with or without its row number.
static void read_matrix_row(LoadState *st, const std::vector<std::string> &f) {
    int n = (int)f.size();
    int row_number = field_row_number(f[0]);
    int row, first;
    if (row_number) {
        if (n == 1) return;
        row = row_number - 1;
        first = 1;
    } else {
        if (st->matrix_counter >= QUICK_FF_MAX_SIDE) {
            st->matrix_counter++;
            return;
        }
        row = st->matrix_counter;
        first = 0;
    }

    int numbers = 0;
    bool all_numbers = true;
    for (int i = first; i < n; ++i) {
        if (f[i].empty()) continue;
        if (!field_is_one_number(f[i])) {
            all_numbers = false;
            break;
        }
        ++numbers;
    }
    if (all_numbers && numbers > 2 && numbers % 3 == 0) {
        int p = first, col = 0;
        while (col < QUICK_FF_MAX_SIDE) {
            while (p < n && f[p].empty()) ++p;
            if (n - p < 3) break;
            double slip = leading_number(f[p]), delay = trunc(leading_number(f[p + 1])), dip = leading_number(f[p + 2]);
            if (!add_list_record(st, row, col, slip, delay, dip)) {
                // The cell is refused; the cells after it keep their columns.
            }
            p += 3;
            ++col;
        }
        st->matrix_counter++;
        st->report.matrix_rows++;
        return;
    }

    int added = 0;
    for (int i = first; i < n; ++i) {
        int j = i - first;
        if (j >= QUICK_FF_MAX_SIDE) break;
        if (f[i].empty()) continue;
        float slip = 0, dip = 0;
        int delay = 0, active = 0;
        QuickFFParse r = quick_ff_parse_cell_text_ex(f[i].c_str(), st->default_dip_deg, &slip, &delay, &dip, &active);
        if (r == QUICK_FF_PARSE_BAD_VALUE) st->report.refused_values++;
        if (r != QUICK_FF_PARSE_OK || !(slip > 0.0f)) continue;
        add_record(st, row, j, slip, delay, dip);
        ++added;
    }
    if (added > 0) {
        st->report.matrix_rows++;
        st->matrix_counter++;
    } else if (!row_number) {
        st->matrix_counter++;   // an empty matrix row keeps its place
    }
}

static void classify_line(LoadState *st, const std::vector<std::string> &f) {
    int n = (int)f.size();
    // 1. Legacy header.
    if (n > 5 && ieq(f[0], "cell") && ieq(f[1], "rel_s") && ieq(f[2], "rel_d")) {
        st->legacy_header = true;
        return;
    }
    // 2. Column header.
    if (ieq(f[0], "cell") || ieq(f[0], "row")) return;
    // 3. List row.
    int row = 0, col = 0;
    if (field_is_cell_reference(f[0], &row, &col)) {
        if (n >= 6) {
            add_list_record(st, row, col, leading_number(f[3]), trunc(leading_number(f[4])), leading_number(f[5]));
        } else if (n >= 4) {
            add_list_record(st, row, col, leading_number(f[1]), trunc(leading_number(f[2])), leading_number(f[3]));
        } else if (n == 1) {
            float slip = 0, dip = 0;
            int delay = 0, active = 0;
            QuickFFParse r =
                quick_ff_parse_ref_with_inline_payload_ex(f[0].c_str(), st->default_dip_deg, &row, &col, &slip, &delay, &dip, &active);
            if (r == QUICK_FF_PARSE_BAD_VALUE) st->report.refused_values++;
            if (r != QUICK_FF_PARSE_OK) return;
            add_record(st, row, col, slip, delay, dip);
        } else {
            float slip = 0, dip = 0;
            int delay = 0, active = 0;
            QuickFFParse r = quick_ff_parse_cell_text_ex(f[1].c_str(), st->default_dip_deg, &slip, &delay, &dip, &active);
            if (r == QUICK_FF_PARSE_BAD_VALUE) st->report.refused_values++;
            if (r != QUICK_FF_PARSE_OK) return;
            add_record(st, row, col, slip, delay, dip);
        }
        st->report.list_rows++;
        return;
    }
    // 4. After a legacy header only list rows count.
    if (st->legacy_header) return;
    // 5. A header line of column letters.
    bool any_field = false, all_letters = true;
    for (const std::string &field : f) {
        if (field.empty()) continue;
        any_field = true;
        if (!field_is_column_letters(field)) all_letters = false;
    }
    if (any_field && all_letters) return;
    // 6. Cell names with inline values.
    bool any_ref = false;
    for (const std::string &field : f) {
        if (field.empty()) continue;
        float slip = 0, dip = 0;
        int delay = 0, active = 0, r_row = 0, r_col = 0;
        QuickFFParse r =
            quick_ff_parse_ref_with_inline_payload_ex(field.c_str(), st->default_dip_deg, &r_row, &r_col, &slip, &delay, &dip, &active);
        if (r != QUICK_FF_PARSE_OK) continue;
        add_record(st, r_row, r_col, slip, delay, dip);
        st->report.list_rows++;
        any_ref = true;
    }
    if (any_ref) return;
    // 7. Matrix row.
    read_matrix_row(st, f);
}

static void read_line(LoadState *st, const std::string &raw) {
    const char *p = raw.c_str();   // a NUL byte ends the line, as in any text reader
    if ((unsigned char)p[0] == 0xEF && (unsigned char)p[1] == 0xBB && (unsigned char)p[2] == 0xBF) p += 3;
    while (is_blank_char(*p)) ++p;
    if (!*p) return;
    if (*p == '#') {
        read_header_comment(&st->header, p);
        return;
    }
    classify_line(st, split_csv_line(p));
}

// Reads the next line (without its line feed) into *line, keeping only its first
// QUICK_FF_CSV_LINE_MAX characters. False at the end of the file.
static bool next_line(FILE *f, std::string *line) {
    line->clear();
    int ch;
    bool any = false;
    while ((ch = getc(f)) != EOF) {
        any = true;
        if (ch == '\n') return true;
        if ((int)line->size() < QUICK_FF_CSV_LINE_MAX) line->push_back((char)ch);
    }
    return any;
}

QuickFFLoadResult quick_ff_read_grid_csv(QuickFFGrid *grid, FaultSettings *fault, const std::filesystem::path &path,
                                         QuickFFLoadReport *report, std::string *message) {
    // Only regular files of a sane size: a device or a pipe could be read forever.
    std::string reason;
    FILE *f = input_file_open(path, INPUT_QUICK_FF_GRID, nullptr, &reason);
    if (!f) {
        if (message) {
            *message = QUICK_FF_CSV_OPEN_FAILED_MESSAGE;
            if (!input_file_absent(path)) *message += "\n" + reason + ".";
        }
        return QUICK_FF_LOAD_UNREADABLE;
    }
    // 3600 records: too large for the stack.
    std::unique_ptr<LoadState> state = std::make_unique<LoadState>();
    LoadState &st = *state;
    st.header.rows = grid->grid_rows;
    st.header.cols = grid->grid_cols;
    st.default_dip_deg = fault->fault_dip_deg;
    std::string line;
    while (next_line(f, &line)) read_line(&st, line);
    bool read_error = ferror(f) != 0;
    fclose(f);
    st.report.records = st.count;
    if (report) *report = st.report;
    if (read_error) {
        if (message) *message = QUICK_FF_CSV_OPEN_FAILED_MESSAGE;
        return QUICK_FF_LOAD_UNREADABLE;
    }
    if (st.count == 0) {
        if (message) {
            *message = NO_CELLS_MESSAGE;
            if (st.report.refused_values > 0)
                *message += "\n" + std::to_string(st.report.refused_values) +
                            " value(s) were refused: not a number, or slip above " +
                            std::to_string((int)QUICK_FF_MAX_SLIP_M) + " m or delay above " +
                            std::to_string((int)QUICK_FF_MAX_DELAY_S) + " s.";
        }
        return QUICK_FF_LOAD_NO_CELLS;
    }

    // The file holds cells: now its settings and its grid replace the current ones.
    if (st.header.length_km) fault->fault_stamp_length_km = *st.header.length_km;
    if (st.header.width_km) set_fault_width_km_value(fault, *st.header.width_km);
    if (st.header.row1_is_shallow) grid->row1_is_shallow = *st.header.row1_is_shallow;
    int rows = quick_ff_clamp_side(st.header.rows);
    int cols = quick_ff_clamp_side(st.header.cols);
    if (st.max_row >= rows) rows = st.max_row + 1 < QUICK_FF_MAX_SIDE ? st.max_row + 1 : QUICK_FF_MAX_SIDE;
    if (st.max_col >= cols) cols = st.max_col + 1 < QUICK_FF_MAX_SIDE ? st.max_col + 1 : QUICK_FF_MAX_SIDE;
    quick_ff_init_empty_grid(grid, fault, rows, cols, 0);
    for (int i = 0; i < st.count; ++i) {
        const QuickFFLoadedCell &rec = st.records[i];
        QuickFFCell *cell = quick_ff_cell(grid, rec.row, rec.col);
        if (!cell) continue;
        cell->active = rec.active;
        cell->delay_s = rec.delay_s;
        cell->slip_m = rec.slip_m;
        cell->dip_deg = rec.dip_deg;
        cell->rel_s = (float)(rec.col - 2);
        cell->rel_d = quick_ff_rel_d_of_row(grid, rec.row);
    }
    // Cut where the status line cuts, so that a program printing it says what the
    // status line says.
    char text[STATUS_CAPACITY];
    if (st.report.refused_values > 0)
        snprintf(text, sizeof text,
                 "Loaded quick finite-fault CSV: %d cells (%d matrix rows, %d list/ref rows). %d value(s) refused: "
                 "not a number or out of range.",
                 st.count, st.report.matrix_rows, st.report.list_rows, st.report.refused_values);
    else
        snprintf(text, sizeof text, "Loaded quick finite-fault CSV: %d cells (%d matrix rows, %d list/ref rows).",
                 st.count, st.report.matrix_rows, st.report.list_rows);
    if (message) *message = text;
    return QUICK_FF_LOAD_OK;
}

QuickFFLoadResult quick_ff_read_csv_file(const std::filesystem::path &path, QuickFFLoadReport *report,
                                         std::string *message) {
    std::string text;
    QuickFFLoadResult result = quick_ff_read_grid_csv(&g_quick_ff_grid, &g_fault_settings, path, report, &text);
    if (result == QUICK_FF_LOAD_OK) {
        set_status("%s", text.c_str());
    } else if (message) {
        *message = text;
    }
    return result;
}
