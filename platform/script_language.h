/*
 * The scripted mode's command language: one command per line, parsed here into a plain
 * struct; running it against windows is the backend's job (platform/qt/script_runner.cpp).
 *
 * Parsing is strict: a line is either blank/comment or exactly one well-formed command,
 * so a typo in a test script stops the run instead of silently doing something else.
 * "#" at the start of a word begins a comment. In "type ID TEXT" the text runs to the end
 * of the line (outer blanks removed) with the escapes \n, \t and \\.
 */
#pragma once

#include "platform/platform.h"

#include <string>

enum class ScriptOp {
    None,   // blank line or comment
    Tick, Resize, Key, ShiftUp, Move, Down, Up, Wheel,
    Window, Click, Type, Focus, Answer, Reply, Clock, Screenshot, Quit,
};

struct ScriptCommand {
    ScriptOp op = ScriptOp::None;
    int count = 1;                 // tick
    int width = 0, height = 0;     // resize
    int key = 0;                   // key: virtual key
    bool shift = false, ctrl = false;
    bool at_grid = false;          // mouse: x, y are grid cell (GX, GY), not pixels
    int x = 0, y = 0;
    int notches = 0;               // wheel
    int id = 0;                    // click, type, focus
    std::string text;              // window name, typed text, answer path, screenshot path
    bool cancel = false;           // answer cancel
    PlatBoxResult reply = PlatBoxResult::Ok;
    double seconds = 0;            // clock
};

// Bounds that keep a script from asking for the absurd: a client area larger than any
// screen (4096 pixels a side; 16384 took 3.2 GB), a wheel turned by the billion (1000
// notches either way; 26 already span the whole zoom range).
constexpr int SCRIPT_RESIZE_MAX = 4096;
constexpr int SCRIPT_WHEEL_NOTCHES_MAX = 1000;
// The longest line a script may hold (a typed text included).
constexpr int SCRIPT_LINE_MAX = 65536;

// False with a message in *error when the line is malformed.
bool plat_script_parse_line(const std::string &line, ScriptCommand *out, std::string *error);
