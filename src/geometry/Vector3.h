// Vector3: a position or direction in world units, three 32-bit floats.
#pragma once

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vector3() = default;
    Vector3(float xIn, float yIn, float zIn) : x(xIn), y(yIn), z(zIn) {}
    // Reads three consecutive floats, as Matrix::axis hands them out.
    explicit Vector3(const float* xyz) : x(xyz[0]), y(xyz[1]), z(xyz[2]) {}

    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
};
