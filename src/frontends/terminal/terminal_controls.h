#pragma once
// What the terminal's terminfo entry says, as the frame writer and the key
// decoder take it: the control strings, the keys' sequences, and the resets
// of the modes another program may leave set.
#include <string>
#include <vector>

#include "frontends/terminal/frame_writer.h"
#include "frontends/terminal/key_decoder.h"
#include "frontends/terminal/terminfo.h"

namespace korvale {

// The frame writer's controls for `colours` colours (0: none). The
// movements refer to `ti`, which must outlive them.
TerminalControls readControls(const TerminfoEntry& ti, int colours, bool utf8);

// The keys of the terminal's description. Keys this program does not use
// are listed too, so that their sequences are skipped whole.
std::vector<KeySequence> readKeySequences(const TerminfoEntry& ti);

// The modes another program (an editor) may leave set, put as this program
// and the shell expect them, for a terminal of `rows` rows.
std::string modeResets(const TerminfoEntry& ti, int rows);

}  // namespace korvale
