// ShortName: a name cut down to fit a given place, keeping its start and its
// end around an ellipsis ("llvm-toolchain-14" becomes "llvm-...n-14"), so that
// a label still says which thing it names where the whole name would not fit.
#pragma once

#include <functional>
#include <string>

// The ellipsis put where the middle of a name was cut out; the font has
// ASCII glyphs only.
constexpr const char kNameEllipsis[] = "...";

// The name with only `kept` of its characters: the first half (rounded up)
// and the last half around kNameEllipsis. The name itself when it has no
// more than `kept` characters. Cuts at bytes: names are shown byte by byte.
std::string shortenedName(const std::string& name, size_t kept);

// The longest form of the name that `fits`: the name itself, else the
// shortened form with the most characters kept, down to kMinKeptCharacters.
// Empty when not even that fits. `fits` must hold for every shorter text
// when it holds for a longer one (a width test).
constexpr size_t kMinKeptCharacters = 2;
std::string fittedName(const std::string& name, const std::function<bool(const std::string&)>& fits);
