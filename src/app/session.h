#pragma once
// The interactive program's care for its working directory around the
// menus: at the start, the leftovers of a run that was killed go and
// recovered exercises are announced; on every way out that is not the exit
// question (a hang-up, a termination, a fault no recovery took), the
// exercise that would be lost is saved to RECOVERY and G.BLD goes.
#include <string>

#include "platform/files.h"
#include "core/system.h"

namespace korvale {

// Removes stale temporary files (working directory and drives) and a G.BLD
// that an earlier run left. Returns what to tell on standard error about
// recovered exercises waiting in RECOVERY (empty when there are none).
std::string tidyAtStart(HostFiles& files);
// The part of it the first frame needs (G.BLD, the note on RECOVERY); the
// stale temporary files, which opens every drive, can wait until the first
// frame is drawn (HostFiles::removeStaleTemporaryFiles).
std::string tidyBeforeFirstFrame(HostFiles& files);

// The notes of the start in a window over the first menu, since the screen
// covers what went to standard error: the working directory made just now
// (`madeWorkDir`, empty when none was), the exercises waiting in RECOVERY.
void showStartNotes(System& sys, const std::string& madeWorkDir);

// On a way out: an unsaved exercise in memory is written to
// RECOVERY\NAVEXnn-`stamp`.DTA, G.BLD is removed. Returns what to tell on
// standard error (empty when nothing needed saving); when the file cannot be
// written, that holds the exercise file itself, shown for a terminal when
// `forTerminal`. Never throws.
std::string saveOnTheWayOut(System& sys, Files& files, const std::string& stamp, const std::string& why,
                            bool forTerminal = false);

}  // namespace korvale
