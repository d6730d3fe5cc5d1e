// GlRecorder: records the GL calls that reach the driver while it lives, so a
// test can assert which state changes and draws the code really issued.
// The test binary is linked with --wrap for each function GlRecorder.cpp
// defines a wrapper for (tests/CMakeLists.txt reads the names from there);
// every call is still forwarded to the real driver.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct GlCall {
    std::string name;                  // "glBindTexture"
    std::vector<double> args;          // numeric arguments; pointed-to floats for the *v forms
    std::vector<unsigned char> bytes;  // glBitmap, glTexImage2D and glCallLists data
};

class GlRecorder {
public:
    GlRecorder();   // starts recording (one recorder at a time)
    ~GlRecorder();  // stops

    const std::vector<GlCall>& calls() const { return calls_; }
    std::vector<GlCall> named(const std::string& name) const;
    std::size_t count(const std::string& name) const;
    std::vector<std::string> names() const;  // call names in order
    void clear() { calls_.clear(); }

    // Used by the wrappers.
    static GlRecorder* active();
    void add(GlCall call) { calls_.push_back(std::move(call)); }

private:
    std::vector<GlCall> calls_;
};
