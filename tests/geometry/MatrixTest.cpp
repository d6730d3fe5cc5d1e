// Matrix: rotation elements (with the 3.1415 residue), the sides on which
// rotate and translate multiply, self-multiplication, rigid inversion and the
// axis accessor.
#include "geometry/Matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "geometry/Vector3.h"

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// cos and sin of the angles below after conversion with 3.1415 / 180.
const float kCos90 = 4.63287e-5f;  // not 0: the constant falls short of pi
const float kCos30 = 0.866033137f;
const float kSin30 = 0.499986619f;
const float kSin180 = 9.26574e-5f;

void expectMatrixNear(const Matrix& actual, const float* expected, float tolerance, const char* what) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.data()[i], expected[i], tolerance) << what << ", index " << i;
}

// The matrix applied to the point (p, 1).
Vector3 apply(const Matrix& m, const Vector3& p) {
    const float* v = m.data();
    return Vector3(v[0] * p.x + v[4] * p.y + v[8] * p.z + v[12], v[1] * p.x + v[5] * p.y + v[9] * p.z + v[13],
                   v[2] * p.x + v[6] * p.y + v[10] * p.z + v[14]);
}

struct ElementCase {
    const char* name;
    float degrees;
    int axis;
    std::vector<std::pair<int, float>> changed;  // elements that differ from the identity
};

TEST(MatrixTest, RotationConstructorSetsTheFourElementsOfItsAxis) {
    const ElementCase cases[] = {
        {"90 about X", 90, 0, {{5, kCos90}, {6, 1}, {9, -1}, {10, kCos90}}},
        {"90 about Y", 90, 1, {{0, kCos90}, {2, -1}, {8, 1}, {10, kCos90}}},
        {"90 about Z", 90, 2, {{0, kCos90}, {1, 1}, {4, -1}, {5, kCos90}}},
        {"30 about X", 30, 0, {{5, kCos30}, {6, kSin30}, {9, -kSin30}, {10, kCos30}}},
        {"-30 about Y", -30, 1, {{0, kCos30}, {2, kSin30}, {8, -kSin30}, {10, kCos30}}},
        {"180 about Z", 180, 2, {{0, -1}, {1, kSin180}, {4, -kSin180}, {5, -1}}},
        {"axis 3 is no axis", 30, 3, {}},
        {"axis -1 is no axis", 90, -1, {}},
        {"axis 7 is no axis", 45, 7, {}},
    };
    for (const ElementCase& c : cases) {
        float expected[16];
        std::copy(kIdentity, kIdentity + 16, expected);
        for (const auto& [index, value] : c.changed) expected[index] = value;
        // The tolerance separates the 3.1415 residue (4.633e-5) from both a
        // pi-based 0 and a residue from a float-rounded angle (4.645e-5).
        expectMatrixNear(Matrix(c.degrees, c.axis), expected, 2e-8f, c.name);
    }
}

TEST(MatrixTest, ConstructorsBuildIdentityTranslationAndCopies) {
    expectMatrixNear(Matrix(), kIdentity, 0, "default");

    const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1.5f, -2, 3, 1};
    expectMatrixNear(Matrix(1.5f, -2, 3), moved, 0, "translation");
    expectMatrixNear(Matrix(moved), moved, 0, "from values");

    Matrix original(moved);
    Matrix copy(original);
    EXPECT_NE(copy.data(), original.data());
    original.loadIdentity();
    expectMatrixNear(copy, moved, 0, "copy after the original changed");
}

TEST(MatrixTest, AssignmentAndLoadIdentityKeepTheBlock) {
    Matrix m(30, 2);
    const float* block = m.data();
    const float* xAxis = m.axis(0);

    m = Matrix(4, 5, 6);
    EXPECT_EQ(m.data(), block);
    EXPECT_FLOAT_EQ(m.data()[13], 5);
    EXPECT_FLOAT_EQ(xAxis[0], 1);  // the axis pointer sees the new values

    m.loadIdentity();
    EXPECT_EQ(m.data(), block);
    expectMatrixNear(m, kIdentity, 0, "after loadIdentity");

    m = m;  // self-assignment leaves the values alone
    expectMatrixNear(m, kIdentity, 0, "after self-assignment");
}

TEST(MatrixTest, ProductPutsTheLeftOperandLast) {
    // T x R turns first, then moves: the translation stays (1, 2, 3).
    const Matrix moveAfterTurn = Matrix(1, 2, 3) * Matrix(90, 2);
    EXPECT_NEAR(moveAfterTurn.data()[12], 1, 1e-6);
    EXPECT_NEAR(moveAfterTurn.data()[13], 2, 1e-6);
    EXPECT_NEAR(moveAfterTurn.data()[14], 3, 1e-6);
    EXPECT_NEAR(moveAfterTurn.data()[1], 1, 1e-6);

    // R x T moves first, then turns the move: (1, 2, 3) becomes about (-2, 1, 3).
    const Matrix turnAfterMove = Matrix(90, 2) * Matrix(1, 2, 3);
    EXPECT_NEAR(turnAfterMove.data()[12], 1 * kCos90 - 2, 1e-6);
    EXPECT_NEAR(turnAfterMove.data()[13], 1 + 2 * kCos90, 1e-6);
    EXPECT_NEAR(turnAfterMove.data()[14], 3, 1e-6);

    // Operands are untouched by operator*.
    EXPECT_FLOAT_EQ(Matrix(1, 2, 3).data()[12], 1);
}

TEST(MatrixTest, TranslateMovesAlongTheParentAxes) {
    struct Case {
        const char* name;
        Matrix start;
        Vector3 move;
        Vector3 expected;
    };
    const Case cases[] = {
        // Multiplied on the right it would give about (4.6e-5, 1, 0).
        {"after a quarter turn about Z", Matrix(90, 2), {1, 0, 0}, {1, 0, 0}},
        {"after a quarter turn about X", Matrix(90, 0), {0, 0, 2}, {0, 0, 2}},
        {"adds to an existing translation", Matrix(1, 2, 3), {-1, 1, 0.5f}, {0, 3, 3.5f}},
    };
    for (const Case& c : cases) {
        Matrix m(c.start);
        m.translate(c.move.x, c.move.y, c.move.z);
        float expected[16];
        std::copy(c.start.data(), c.start.data() + 12, expected);  // rotation part unchanged
        expected[12] = c.expected.x;
        expected[13] = c.expected.y;
        expected[14] = c.expected.z;
        expected[15] = 1;
        expectMatrixNear(m, expected, 1e-6f, c.name);
    }
}

TEST(MatrixTest, RotateTurnsAboutTheLocalAxisAndKeepsTheTranslation) {
    Matrix m(1, 2, 3);
    m.rotate(90, 0);
    const Matrix turn(90, 0);
    float expected[16];
    std::copy(turn.data(), turn.data() + 16, expected);
    expected[12] = 1;
    expected[13] = 2;
    expected[14] = 3;
    expectMatrixNear(m, expected, 0, "rotate after a translation");

    // A second turn about the local Y axis, which now lies along world Z
    // (local Y after a quarter turn about X), spins the local X axis about
    // world Z: it ends along world +Y.
    m.rotate(90, 1);
    EXPECT_NEAR(m.axis(0)[0], 0, 1e-4);
    EXPECT_NEAR(m.axis(0)[1], 1, 1e-6);
    EXPECT_NEAR(m.axis(0)[2], 0, 1e-4);

    Matrix unchanged(m);
    m.rotate(30, 7);
    expectMatrixNear(m, unchanged.data(), 0, "rotate about axis 7");
}

TEST(MatrixTest, SelfMultiplicationSquares) {
    // m = T(1, 0, 0) x Rz(90): the origin goes to (1, 0, 0), then turns to
    // about (0, 1, 0) and moves to about (1, 1, 0).
    Matrix m(90, 2);
    m.translate(1, 0, 0);
    m *= m;
    const float expected[16] = {
        kCos90 * kCos90 - 1, 2 * kCos90, 0, 0, -2 * kCos90, kCos90 * kCos90 - 1, 0, 0, 0, 0, 1, 0, 1 + kCos90, 1, 0, 1};
    expectMatrixNear(m, expected, 1e-6f, "m *= m");
}

// Poses built as the camera builds them: T x Rz(roll) x Ry(yaw) x Rx(pitch).
Matrix pose(const Vector3& position, const Vector3& angles) {
    Matrix m(position.x, position.y, position.z);
    m.rotate(angles.z, 2);
    m.rotate(angles.y, 1);
    m.rotate(angles.x, 0);
    return m;
}

TEST(MatrixTest, InvertRigidOfSimpleTransforms) {
    Matrix moved(1, 2, 3);
    moved.invertRigid();
    expectMatrixNear(moved, Matrix(-1, -2, -3).data(), 0, "inverse translation");

    Matrix turned(30, 1);
    turned.invertRigid();
    expectMatrixNear(turned, Matrix(-30, 1).data(), 1e-6f, "inverse rotation");
}

TEST(MatrixTest, InvertRigidOfCompositePoses) {
    struct Case {
        Vector3 position;
        Vector3 angles;  // pitch, yaw, roll in degrees
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{1, 2, 3}, {0, 90, 0}},
        {{-4, 0.5f, -7}, {40, 30, 20}},
        {{10, -3, -25}, {-90, 350, 180}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.position.x << ", " << c.position.y << ", " << c.position.z
                                        << " angles " << c.angles.x << ", " << c.angles.y << ", " << c.angles.z);
        const Matrix forward = pose(c.position, c.angles);
        Matrix view(forward);
        view.invertRigid();

        const Vector3 eye = apply(view, c.position);
        EXPECT_NEAR(eye.x, 0, 1e-5);
        EXPECT_NEAR(eye.y, 0, 1e-5);
        EXPECT_NEAR(eye.z, 0, 1e-5);

        // A point one unit along the camera's backward axis lands on +z.
        const float* back = forward.axis(2);
        const Vector3 behind =
            apply(view, Vector3(c.position.x + back[0], c.position.y + back[1], c.position.z + back[2]));
        EXPECT_NEAR(behind.x, 0, 1e-5);
        EXPECT_NEAR(behind.y, 0, 1e-5);
        EXPECT_NEAR(behind.z, 1, 1e-5);

        expectMatrixNear(view * forward, kIdentity, 1e-5f, "inverse x pose");

        view.invertRigid();
        expectMatrixNear(view, forward.data(), 1e-5f, "inverted twice");
    }
}

TEST(MatrixTest, AxisPointsIntoTheBlockAndIsNullOutsideZeroToTwo) {
    Matrix m(90, 2);
    ASSERT_NE(m.axis(1), nullptr);
    EXPECT_EQ(m.axis(0), m.data());
    EXPECT_EQ(m.axis(1), m.data() + 4);
    EXPECT_EQ(m.axis(2), m.data() + 8);
    EXPECT_NEAR(m.axis(1)[0], -1, 1e-7);
    EXPECT_NEAR(m.axis(1)[1], kCos90, 2e-8);
    EXPECT_EQ(m.axis(1)[2], 0);

    EXPECT_EQ(m.axis(3), nullptr);
    EXPECT_EQ(m.axis(-1), nullptr);
    const Matrix& constant = m;
    EXPECT_EQ(constant.axis(3), nullptr);
    EXPECT_EQ(constant.axis(2), m.data() + 8);
}

}  // namespace
