// SPDX-License-Identifier: MIT
// A virtual terminal (libvterm) that the screen writer's output is replayed in,
// for the writer's tests and its fuzz target.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vterm_replay {

class VirtualTerminal {
public:
    VirtualTerminal(int cols, int rows) : cols_(cols), rows_(rows) {
        vt_ = vterm_new(rows, cols);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        callbacks_.settermprop = &VirtualTerminal::SetProp;
        callbacks_.bell = &VirtualTerminal::Bell;
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_reset(screen_, 1);
    }
    ~VirtualTerminal() { vterm_free(vt_); }
    VirtualTerminal(const VirtualTerminal&) = delete;
    VirtualTerminal& operator=(const VirtualTerminal&) = delete;

    // As a fresh terminal again (a hard reset: screen, pen, modes, cursor).
    void Reset() {
        vterm_screen_reset(screen_, 1);
        cursorVisible = true;
        cursorShape = VTERM_PROP_CURSORSHAPE_BLOCK;
        bells = 0;
    }
    void Resize(int cols, int rows) {
        cols_ = cols;
        rows_ = rows;
        vterm_set_size(vt_, rows, cols);
    }
    void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
    // Where the terminal's own output (its answers to queries) goes.
    void SetOutput(VTermOutputCallback* callback, void* user) { vterm_output_set_callback(vt_, callback, user); }

    VTermScreenCell Cell(int row, int col) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
        return cell;
    }
    uint32_t Char(int row, int col) const {
        uint32_t ch = Cell(row, col).chars[0];
        return ch == 0 ? ' ' : ch;
    }
    std::string RowText(int row) const {
        std::string text;
        for (int col = 0; col < cols_; ++col) {
            uint32_t cp = Char(row, col);
            if (cp < 0x80) {
                text += static_cast<char>(cp);
            } else {
                char buf[8] = {};
                if (cp < 0x800) {
                    buf[0] = static_cast<char>(0xC0 | (cp >> 6));
                    buf[1] = static_cast<char>(0x80 | (cp & 0x3F));
                } else {
                    buf[0] = static_cast<char>(0xE0 | (cp >> 12));
                    buf[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                    buf[2] = static_cast<char>(0x80 | (cp & 0x3F));
                }
                text += buf;
            }
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }
    VTermPos Cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return pos;
    }
    int cols() const { return cols_; }
    int rows() const { return rows_; }

    bool cursorVisible = true;
    int cursorShape = VTERM_PROP_CURSORSHAPE_BLOCK;
    int bells = 0;

private:
    static int SetProp(VTermProp prop, VTermValue* val, void* user) {
        auto* self = static_cast<VirtualTerminal*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible = val->boolean != 0;
        if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape = val->number;
        return 1;
    }
    static int Bell(void* user) {
        ++static_cast<VirtualTerminal*>(user)->bells;
        return 1;
    }

    VTerm* vt_;
    VTermScreen* screen_;
    VTermScreenCallbacks callbacks_{};
    int cols_, rows_;
};

// Replays `out` in `vt`, checking on the way what a virtual terminal cannot show:
// that nothing is erased or scrolled in a colour where the terminal has no bce
// (its erased cells' colours are then not known), and that REP never takes the
// cursor to the terminal's last column (where terminals differ on a pending wrap).
// `defaultBackground` carries the SGR state from one call to the next (false: not
// known). Returns the first fault found, or "".
inline std::string CheckedFeed(VirtualTerminal& vt, const std::string& out, bool bce, bool& defaultBackground) {
    std::string fault;
    size_t fed = 0;
    auto feedTo = [&](size_t end) {
        vt.Feed(out.substr(fed, end - fed));
        fed = end;
    };
    auto note = [&](const char* what, size_t at) {
        if (fault.empty()) fault = std::string(what) + " at byte " + std::to_string(at);
    };
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] != '\x1b') continue;
        if (out[i + 1] == 'D' || out[i + 1] == 'M') {
            if (!bce && !defaultBackground) note("a scroll in colour without bce", i);
            continue;
        }
        if (out[i + 1] != '[') continue;
        size_t j = i + 2;
        std::vector<int> params(1, -1);
        for (; j < out.size() && out[j] >= 0x20 && out[j] <= 0x3F; ++j) {
            if (out[j] == ';')
                params.push_back(-1);
            else if (out[j] >= '0' && out[j] <= '9')
                params.back() = (params.back() < 0 ? 0 : params.back() * 10) + (out[j] - '0');
        }
        if (j >= out.size()) break;
        char final = out[j];
        if (final == 'm') {
            for (size_t k = 0; k < params.size(); ++k) {
                int p = params[k] < 0 ? 0 : params[k];
                size_t skip = k + 1 < params.size() && params[k + 1] == 2 ? 4 : 2;  // 38;2;r;g;b or 38;5;n
                if (p == 38) {
                    k += skip;
                } else if (p == 48) {
                    defaultBackground = false;
                    k += skip;
                } else if (p == 0 || p == 49) {
                    defaultBackground = true;
                } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) {
                    defaultBackground = false;
                }
            }
        } else if (final == 'K' || final == 'J' || final == 'X') {
            if (!bce && !defaultBackground) note("an erase in colour without bce", i);
        } else if (final == 'b') {
            feedTo(i);
            int count = params[0] < 1 ? 1 : params[0];
            if (vt.Cursor().col + count >= vt.cols() - 1) note("REP up to the last column", i);
        }
        i = j;
    }
    feedTo(out.size());
    return fault;
}

}  // namespace vterm_replay
