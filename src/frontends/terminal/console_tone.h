#pragma once
// Tones on the speaker of a Linux virtual console. The console plays a tone
// of a given frequency and length by itself when asked; a terminal window
// (or a remote login) has only its bell.

namespace korvale {

// The argument of the console's tone request for `frequency` Hz lasting
// `ticks` clock ticks (18.2 per second): the timer count of the frequency in
// the low 16 bits, the length in milliseconds in the high 16 bits. 0 when
// the tone cannot be played (a frequency or length out of the request's range).
unsigned long consoleToneRequest(int frequency, int ticks);

// Plays the tone on the virtual console behind `fd` and returns at once.
// False when `fd` is no virtual console or the console refuses.
bool playConsoleTone(int fd, int frequency, int ticks);

}  // namespace korvale
