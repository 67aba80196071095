#pragma once
// The procedures of the interpolation exercise that the IPEX-mode menu runs:
// the fixes typed in (NEW), the passing times computed and printed (PRINT),
// the stored fix list in the text editor (CHANGE).
#include "core/system.h"

namespace korvale {

// The fixes of an interpolation exercise on the exercise in memory, leg by
// leg, written line by line to the fix list "IPEX" + nn + ".TMP" in the
// working directory (the save question then copies it to the data drive).
// An exercise measured in NM asks first for the scale of the map the fixes
// are measured on; that scale goes into the fix list only. Without an
// exercise in memory: the missing-exercise message.
void enterFixes(System& sys);

// Reads the stored fix list ("IPEX" + nn + ".DTA") and the NAVEX exercise of
// the same number from the data drive, interpolates the passing times with
// the time schedule in memory and writes "IPEXLST.TMP". A missing file shows
// "IPEXnn NOT FOUND" or "NAVEXnn NOT FOUND" and waits for C or Q.
void computeInterpolationList(System& sys);

// Prints the answer sheet from "IPEXLST.TMP" and deletes the file once the
// printout has ended; a printer fault leaves it and shows the printer window
// at the head of the IPEX-mode menu.
void printInterpolationList(System& sys);

// Opens the stored fix list (dataDrive + "IPEX" + nn + ".DTA", whether it
// exists or not) in the text editor and waits for it. Without an editor:
// "FUNCTION NOT INSTALLED" for two to three seconds.
void editIpexList(System& sys);

}  // namespace korvale
