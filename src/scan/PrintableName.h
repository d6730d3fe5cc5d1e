// PrintableName: a name (raw bytes from the file system) made safe to print
// for a person on a terminal. A name may hold any byte but "/" and NUL:
// escape sequences that would drive the terminal, a newline that would
// split a line of output, bytes that are no UTF-8. Human output (the
// summary's table, --goto's messages, the room trace) prints names through
// this; machine output (--json, -0) carries them exactly.
#pragma once

#include <string>
#include <string_view>

// The name with every byte that a terminal could take as a command, and
// every byte that is not part of valid UTF-8, written as an escape:
//   \a \b \t \n \v \f \r   for those control characters,
//   \xHH                   (two lower-case hex digits) for any other control
//                          character (0x00-0x1F, 0x7F), each byte of a C1
//                          control (U+0080-U+009F) and each byte that is not
//                          part of a valid UTF-8 sequence,
//   \\                     for a backslash, so that the form reads back
//                          unambiguously.
// Everything else (printable ASCII, valid UTF-8 from U+00A0 on) is kept as
// it is, so ordinary names print unchanged.
std::string printableName(std::string_view name);
