/*
 * Start-up, main loop, message boxes, file dialogs, clocks, fonts and the program path on Qt.
 *
 * The QApplication is created by plat_init only when there is somewhere to show windows
 * (a display, or the offscreen platform of the scripted mode): without one, boxes go to
 * the error stream as "TITLE: TEXT" and return their default button, so start-up errors
 * end the program instead of hanging or aborting inside Qt. The same holds on a platform
 * nobody can see (QT_QPA_PLATFORM=offscreen or minimal on a server, outside the scripted
 * mode): a modal box there would wait for a click that can never come.
 */
#include "platform/qt/qt_internal.h"

#include "core/input_file.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QMessageBox>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

QApplication *g_app = nullptr;
bool g_quit_requested = false;
int g_quit_code = 0;

// Qt gets a command line of its own: the program's arguments are not Qt's business.
int g_qt_argc = 1;
char g_qt_arg0[] = "tsunami_gui";
char *g_qt_argv[] = {g_qt_arg0, nullptr};

QString qs(const std::string &utf8) { return QString::fromUtf8(utf8.data(), (qsizetype)utf8.size()); }

bool env_set(const char *name) {
    const char *v = std::getenv(name);
    return v && *v;
}

QWidget *owner_widget(PlatWindow owner) {
    QtWindowRec *w = qt_window(owner);
    return w ? w->widget.data() : nullptr;
}

// True when windows exist but nobody can see them or answer a modal dialog.
bool invisible_platform() {
    if (!g_app) return true;
    const QString name = QGuiApplication::platformName();
    return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

PlatBoxResult default_button(PlatBoxButtons buttons) {
    return (buttons == PlatBoxButtons::YesNo || buttons == PlatBoxButtons::YesNoCancel) ? PlatBoxResult::Yes
                                                                                          : PlatBoxResult::Ok;
}

bool box_offers(PlatBoxButtons buttons, PlatBoxResult r) {
    switch (buttons) {
    case PlatBoxButtons::Ok: return r == PlatBoxResult::Ok;
    case PlatBoxButtons::OkCancel: return r == PlatBoxResult::Ok || r == PlatBoxResult::Cancel;
    case PlatBoxButtons::YesNo: return r == PlatBoxResult::Yes || r == PlatBoxResult::No;
    case PlatBoxButtons::YesNoCancel: return r != PlatBoxResult::Ok;
    }
    return false;
}

// "CSV files" + "*.csv;*.txt" -> "CSV files (*.csv *.txt)"; a label that already names its
// patterns in parentheses keeps only its words.
QString name_filter(const PlatFileFilter &f) {
    std::string label = f.label;
    size_t paren = label.find(" (");
    if (paren != std::string::npos) label.resize(paren);
    std::string patterns = f.pattern;
    for (char &c : patterns)
        if (c == ';') c = ' ';
    return qs(label + " (" + patterns + ")");
}

std::optional<std::filesystem::path> file_dialog(bool save, PlatWindow owner, const PlatFileDialog &d) {
    if (plat_script_mode()) {
        std::printf("dialog: %s\n", d.title.c_str());
        std::fflush(stdout);
        std::optional<std::filesystem::path> answer;
        qt_script_take_answer(&answer);   // nothing queued: cancelled
        return answer;
    }
    if (invisible_platform()) {
        std::fprintf(stderr, "%s: no file dialog without a screen (cancelled)\n", d.title.c_str());
        return std::nullopt;
    }
    QFileDialog dlg(owner_widget(owner), qs(d.title));
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : (d.must_exist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
    if (save && !d.overwrite_prompt) dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    QStringList filters;
    for (const PlatFileFilter &f : d.filters) filters << name_filter(f);
    if (!filters.isEmpty()) dlg.setNameFilters(filters);
    if (!d.default_extension.empty()) dlg.setDefaultSuffix(qs(d.default_extension));
    if (!d.initial_name.empty()) dlg.selectFile(qs(d.initial_name));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dlg.selectedFiles().first().toStdString());
}

}  // namespace

// ---------------------------------------------------------------------------
// Start-up and loop
// ---------------------------------------------------------------------------

bool plat_init(int &argc, char **argv) {
    // Take "--script FILE" / "--script=FILE" out of the command line.
    std::string script;
    bool script_given = false;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (std::strcmp(a, "--script") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "Tsunami GUI: --script needs a file name.\n");
                return false;
            }
            script = argv[++i];
            script_given = true;
        } else if (std::strncmp(a, "--script=", 9) == 0) {
            script = a + 9;
            script_given = true;
        } else {
            argv[out++] = argv[i];
        }
    }
    argc = out;
    argv[argc] = nullptr;
    if (script_given) {
        std::string text, error;
        if (!input_file_read(script, INPUT_SCRIPT, &text, &error)) {
            std::fprintf(stderr, "Tsunami GUI: %s\n", error.c_str());
            return false;
        }
        qt_script_set_path(script);
        // No window may appear and nothing may wait for a screen.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    if (!g_app && (script_given || plat_has_display())) {
        g_app = new QApplication(g_qt_argc, g_qt_argv);
        QApplication::setQuitOnLastWindowClosed(false);   // the main window's procedure quits
        // QApplication takes the user's locale; files keep the decimal point.
        std::setlocale(LC_NUMERIC, "C");
    }
    return true;
}

bool plat_has_display() {
    if (g_app) return true;
    return env_set("DISPLAY") || env_set("WAYLAND_DISPLAY") || env_set("QT_QPA_PLATFORM");
}

int plat_run_message_loop() {
    if (g_quit_requested) return g_quit_code;
    if (qt_script_requested()) {
        int rc = qt_script_run();
        return rc != 0 ? rc : (g_quit_requested ? g_quit_code : 0);
    }
    if (!g_app) return 1;
    int rc = QApplication::exec();
    return g_quit_requested ? g_quit_code : rc;
}

void plat_quit(int exit_code) {
    if (g_quit_requested) return;   // the first quit wins
    g_quit_requested = true;
    g_quit_code = exit_code;
    if (g_app) QCoreApplication::exit(exit_code);
}

bool qt_quit_requested() { return g_quit_requested; }

// ---------------------------------------------------------------------------
// Boxes, beeps
// ---------------------------------------------------------------------------

PlatBoxResult plat_message_box(PlatWindow owner, const std::string &text, const std::string &title,
                               PlatBoxButtons buttons, PlatBoxIcon icon) {
    PlatBoxResult fallback = default_button(buttons);
    if (plat_script_mode()) {
        std::printf("box: %s | %s\n", title.c_str(), text.c_str());
        std::fflush(stdout);
        std::optional<PlatBoxResult> reply = qt_script_take_reply();
        if (!reply) return fallback;
        if (!box_offers(buttons, *reply)) {
            std::fprintf(stderr, "script: reply does not fit the box's buttons; its default button is taken\n");
            return fallback;
        }
        return *reply;
    }
    if (invisible_platform()) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        std::fflush(stderr);
        return fallback;
    }
    QMessageBox::Icon qicon = icon == PlatBoxIcon::Information ? QMessageBox::Information
                            : icon == PlatBoxIcon::Warning     ? QMessageBox::Warning
                            : icon == PlatBoxIcon::Error       ? QMessageBox::Critical
                            : icon == PlatBoxIcon::Question    ? QMessageBox::Question
                                                               : QMessageBox::NoIcon;
    QMessageBox::StandardButtons qb;
    QMessageBox::StandardButton def = QMessageBox::Ok, esc = QMessageBox::Ok;
    switch (buttons) {
    case PlatBoxButtons::Ok: qb = QMessageBox::Ok; break;
    case PlatBoxButtons::OkCancel: qb = QMessageBox::Ok | QMessageBox::Cancel; esc = QMessageBox::Cancel; break;
    case PlatBoxButtons::YesNo: qb = QMessageBox::Yes | QMessageBox::No; def = QMessageBox::Yes; esc = QMessageBox::No; break;
    case PlatBoxButtons::YesNoCancel:
        qb = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        def = QMessageBox::Yes;
        esc = QMessageBox::Cancel;
        break;
    }
    QMessageBox box(qicon, qs(title), qs(text), qb, owner_widget(owner));
    box.setDefaultButton(def);
    box.setEscapeButton(esc);
    box.setTextFormat(Qt::PlainText);
    int r = box.exec();
    switch (r) {
    case QMessageBox::Yes: return PlatBoxResult::Yes;
    case QMessageBox::No: return PlatBoxResult::No;
    case QMessageBox::Cancel: return PlatBoxResult::Cancel;
    case QMessageBox::Ok: return PlatBoxResult::Ok;
    default: return esc == QMessageBox::Cancel ? PlatBoxResult::Cancel : esc == QMessageBox::No ? PlatBoxResult::No : PlatBoxResult::Ok;
    }
}

void plat_beep(PlatBeep) {
    if (g_app && !plat_script_mode()) QApplication::beep();
}

std::optional<std::filesystem::path> plat_open_file_dialog(PlatWindow owner, const PlatFileDialog &dialog) {
    return file_dialog(false, owner, dialog);
}

std::optional<std::filesystem::path> plat_save_file_dialog(PlatWindow owner, const PlatFileDialog &dialog) {
    return file_dialog(true, owner, dialog);
}

// ---------------------------------------------------------------------------
// Program path, clocks, fonts, input state
// ---------------------------------------------------------------------------

std::filesystem::path plat_program_path() {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return p;
    if (g_app) return std::filesystem::path(QCoreApplication::applicationFilePath().toStdString());
    return {};
}

std::filesystem::path plat_user_config_dir() {
    // The XDG rule: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::filesystem::path(xdg);
    const char *home = std::getenv("HOME");
    if (home && home[0]) return std::filesystem::path(home) / ".config";
    return {};
}

bool plat_directory_writable(const std::filesystem::path &dir) {
    std::filesystem::path d = dir.empty() ? std::filesystem::path(".") : dir;
    std::error_code ec;
    if (!std::filesystem::is_directory(d, ec)) return false;
    return access(d.c_str(), W_OK | X_OK) == 0;
}

uint64_t plat_tick_ms() {
    if (plat_script_mode()) return qt_script_clock_ms();
    using namespace std::chrono;
    return (uint64_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t plat_perf_counter() {
    if (plat_script_mode()) return qt_script_clock_ns();
    using namespace std::chrono;
    return (int64_t)duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t plat_perf_frequency() { return 1000000000; }

bool plat_font_family_exists(const std::string &face) {
    return g_app && !face.empty() && QFontDatabase::hasFamily(qs(face));
}

std::string plat_default_font_family() {
    if (!g_app) return "Sans";
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family().toStdString();
}

bool qt_input_key_down(int vk) {
    if (plat_script_mode()) return qt_script_key_down(vk);
    if (!g_app) return false;
    if (vk == PLAT_VK_SHIFT) return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
    if (vk == PLAT_VK_CONTROL) return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
    if (vk == PLAT_VK_LBUTTON) return QGuiApplication::mouseButtons() & Qt::LeftButton;
    return false;
}
