/*
 * Checks the affine transform and rectangle arithmetic by comparing results with coefficients and
 * points worked out by hand. The small builders make pure translations and scalings, which the
 * tests then combine, apply to points, invert on rectangles or export as a GL matrix. The order of
 * operations matters throughout: a product applies its right operand first, and a later
 * translation is not scaled. Inputs are small integers and binary fractions wherever results are
 * compared, so floats can be tested for equality without a tolerance.
 */
#include "quorin/graphics/Transform.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>

namespace {

using quorin::graphics::Point;
using quorin::graphics::Rect;
using Transform = quorin::graphics::Transform<float>;

// Coefficients are given row by row: x' = a·x + b·y + c and y' = d·x + e·y + f, so the offsets
// take the third and sixth places.
Transform translation(float tx, float ty) {
    return Transform(1, 0, tx, 0, 1, ty);
}
Transform scaling(float sx, float sy) {
    return Transform(sx, 0, 0, 0, sy, 0);
}

// Compares field by field, so a failure names the coefficient that differs.
void expectCoefficients(const Transform& t, std::array<float, 6> expected) {
    EXPECT_EQ(t.a, expected[0]);
    EXPECT_EQ(t.b, expected[1]);
    EXPECT_EQ(t.c, expected[2]);
    EXPECT_EQ(t.d, expected[3]);
    EXPECT_EQ(t.e, expected[4]);
    EXPECT_EQ(t.f, expected[5]);
}

TEST(TransformTest, IsAnObjectThatStartsAsTheIdentity) {
    Transform t;
    EXPECT_EQ(t.getClassPath(), "Object:Transform");
    EXPECT_EQ(Transform::classPath(), "Object:Transform");
    expectCoefficients(t, {1, 0, 0, 0, 1, 0});

    // No starting coefficient equals its identity value, so one that setIdentity missed would
    // show.
    Transform u(2, 3, 4, 5, 6, 7);
    u.setIdentity();
    expectCoefficients(u, {1, 0, 0, 0, 1, 0});
}

TEST(TransformTest, AssignmentCopiesCoefficientsAndKeepsTheCount) {
    Transform target;
    target.retain();
    target.retain();
    const Transform source(2, 3, 4, 5, 6, 7);
    // The count belongs to the object, not its value: target starts at 1, two retains make it 3,
    // and assignment must leave it there.
    target = source;
    expectCoefficients(target, {2, 3, 4, 5, 6, 7});
    EXPECT_EQ(target.getCount(), 3);
    EXPECT_EQ(source.getCount(), 1);

    // A copy is a new value with a count of its own.
    const Transform copy(target);
    EXPECT_EQ(copy.getCount(), 1);
    EXPECT_EQ(copy, target);
}

TEST(TransformTest, IdentityIsNeutralOnBothSides) {
    const Transform identity;
    const Transform cases[] = {translation(3, -4), scaling(2, 0.5f), Transform(1, 2, 3, 4, 5, 6),
                               Transform(0, -1, 10, 1, 0, -10)};
    for (const Transform& t : cases) {
        EXPECT_EQ(identity * t, t);
        EXPECT_EQ(t * identity, t);
    }
}

TEST(TransformTest, TranslatedMovesAfterTheTransform) {
    const Transform t = scaling(2, 3);
    EXPECT_EQ(t.translated(Point{0, 0}), t);

    const Transform moved = t.translated(Point{5, -1});
    expectCoefficients(moved, {2, 0, 5, 0, 3, -1});
    expectCoefficients(t, {2, 0, 0, 0, 3, 0}); // the receiver is unchanged
    // The move is applied after the scaling, so it is not scaled.
    EXPECT_EQ(moved.map(Point{1, 1}), (Point{7, 2}));

    const Point p{1.5f, -2}, q{-4, 8.25f};
    // Successive moves add up: (1.5, -2) then (-4, 8.25) equals one move by (-2.5, 6.25).
    EXPECT_EQ(t.translated(p).translated(q), t.translated(Point{p.x + q.x, p.y + q.y}));
}

TEST(TransformTest, CompositionAppliesTheRightOperandFirst) {
    const Transform a(1, 2, 3, 4, 5, 6), b(-1, 0.5f, 2, 3, -2, 1);
    // Each offset of b passes through a's linear part before a's own is added: c is 1·2 + 2·1 + 3
    // = 7.
    expectCoefficients(a * b, {1 * -1 + 2 * 3, 1 * 0.5f + 2 * -2, 1 * 2 + 2 * 1 + 3, 4 * -1 + 5 * 3,
                               4 * 0.5f + 5 * -2, 4 * 2 + 5 * 1 + 6});
    for (const Point p : {Point{0, 0}, Point{1, -1}, Point{3.5f, 2}}) {
        EXPECT_EQ((a * b).map(p), a.map(b.map(p)));
    }

    // A scaling after a translation scales the offset; the other way round it does not.
    const Transform s = scaling(2, 3), t = translation(10, 20);
    EXPECT_EQ((s * t).map(Point{0, 0}), (Point{20, 60}));
    EXPECT_EQ((t * s).map(Point{0, 0}), (Point{10, 20}));
    EXPECT_NE(s * t, t * s);
}

TEST(TransformTest, InverseMapRectUndoesScalingAndTranslation) {
    struct Case {
        Transform transform;
        Rect rect;
        Rect expected;
    };
    // The offset is removed before dividing by the scale, and sizes are only divided. In the
    // fourth case x = (8 - 2) / 2 = 3 and width = 6 / 2 = 3. A mirrored axis leaves a negative
    // width, not a normalised rectangle.
    const Case cases[] = {
        {Transform(), Rect{1, 2, 3, 4}, Rect{1, 2, 3, 4}},
        {translation(10, -5), Rect{1, 2, 3, 4}, Rect{-9, 7, 3, 4}},
        {scaling(2, 4), Rect{8, 8, 6, 12}, Rect{4, 2, 3, 3}},
        {scaling(2, 4).translated(Point{2, 4}), Rect{8, 8, 6, 12}, Rect{3, 1, 3, 3}},
        {scaling(-1, 1), Rect{4, 0, 2, 2}, Rect{-4, 0, -2, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.transform.inverseMapRect(c.rect), c.expected);
    }
}

TEST(TransformTest, InverseMapRectOfASingularTransformIsEmpty) {
    const Transform cases[] = {
        scaling(0, 1), Transform(0, 0, 5, 0, 0, 5),
        Transform(1, 2, 3, 2, 4, 5), // rows are dependent: a·e = d·b
        scaling(1e-39f, 1),          // a determinant whose reciprocal overflows a float
    };
    for (const Transform& t : cases) {
        EXPECT_EQ(t.inverseMapRect(Rect{1, 2, 3, 4}), Rect{});
    }
    // Shear is allowed as long as the transform is regular.
    EXPECT_EQ(Transform(1, 1, 0, 0, 1, 0).inverseMapRect(Rect{2, 2, 1, 1}), (Rect{2, 2, 1, 1}));
}

TEST(TransformTest, GLMatrixIsColumnMajorAndKeepsZ) {
    const std::array<float, 16> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(Transform().toGLMatrix(), identity);

    const std::array<float, 16> moved = translation(7, -3).toGLMatrix();
    EXPECT_EQ(moved[12], 7);
    EXPECT_EQ(moved[13], -3);

    // Columns follow one another: (a, d), (b, e), the untouched z axis, then (c, f), which puts
    // the translation at indices 12 and 13.
    const std::array<float, 16> general = {1, 4, 0, 0, 2, 5, 0, 0, 0, 0, 1, 0, 3, 6, 0, 1};
    EXPECT_EQ(Transform(1, 2, 3, 4, 5, 6).toGLMatrix(), general);
}

TEST(RectTest, MinusPointMovesTheOriginOnly) {
    EXPECT_EQ((Rect{10, 20, 30, 40} - Point{10, 20}), (Rect{0, 0, 30, 40}));
    EXPECT_EQ((Rect{1, 2, 3, 4} - Point{-1, 2.5f}), (Rect{2, -0.5f, 3, 4}));
}

} // namespace
