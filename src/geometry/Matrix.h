// Matrix: the one 4 x 4 transform type, sixteen floats in column-major order
// (element row r, column c at index 4c + r), exactly what glMultMatrixf takes.
// rotate multiplies on the right (turn about the matrix's own axis), translate
// on the left (move along the parent frame's axes); callers rely on that.
#pragma once

#include <memory>

class Matrix {
public:
    Matrix();                              // identity
    explicit Matrix(const float* values);  // sixteen floats, column-major
    Matrix(const Matrix& other);
    Matrix(float x, float y, float z);     // translation, world units
    Matrix(float angleDegrees, int axis);  // rotation; axis 0 X, 1 Y, 2 Z, other: identity
    ~Matrix() = default;

    Matrix& operator=(const Matrix& other);
    void loadIdentity();
    Matrix operator*(const Matrix& rhs) const;
    Matrix& operator*=(const Matrix& rhs);  // rhs may be *this

    void rotate(float angleDegrees, int axis);  // this = this x R
    void translate(float x, float y, float z);  // this = T x this
    void invertRigid();                         // exact only for rotation + translation

    float* axis(int index);  // local X, Y or Z axis; null outside 0..2
    const float* axis(int index) const;
    float* data() { return values_.get(); }
    const float* data() const { return values_.get(); }

private:
    std::unique_ptr<float[]> values_;  // own block; copies never share it
};
