// SizeText: sizes and counts written for people: binary units with one
// decimal, and whole numbers with thousands separated by commas.
#pragma once

#include <cstdint>
#include <string>

// "0 B", "999 B", "1.0 KiB", "1.5 MiB", ... up to EiB; one decimal, rounded.
std::string humanSize(uint64_t bytes);
// "0", "999", "1,000", "18,446,744,073,709,551,615".
std::string groupedNumber(uint64_t value);
