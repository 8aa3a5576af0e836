// The geometry the primitives hand to OpenGL, the camera's projection and the scene matrix,
// checked without a display.
#include "samples/intersection/Camera.h"
#include "samples/intersection/Faces.h"
#include "samples/intersection/Navigation.h"
#include "samples/intersection/RandomObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace quorin::intersection;

Vector minus(const Vector& a, const Vector& b) {
    return Vector{a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector cross(const Vector& a, const Vector& b) {
    return Vector{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double dot(const Vector& a, const Vector& b) {
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

Vector centreOf(const Face& face) {
    Vector sum;
    for (const Vector& corner : face.corners) {
        sum = Vector{sum.x + corner.x / 4, sum.y + corner.y / 4, sum.z + corner.z / 4};
    }
    return sum;
}

// Every face of a solid: a unit normal pointing away from the solid's centre, corners in one
// plane across the normal, running counter-clockwise seen from outside.
void expectClosedOutwardSolid(const Faces& faces, const Vector& centre, const std::string& what) {
    for (int index = 0; index < 6; ++index) {
        const Face& face = faces[index];
        SCOPED_TRACE(what + ", face " + std::to_string(index + 1));
        EXPECT_NEAR(dot(face.normal, face.normal), 1.0, 1e-5);
        const Vector outwards = minus(centreOf(face), centre);
        EXPECT_GT(dot(face.normal, outwards), 0.99 * std::sqrt(dot(outwards, outwards)));
        for (int corner = 0; corner < 4; ++corner) {
            const Vector& a = face.corners[corner];
            const Vector& b = face.corners[(corner + 1) % 4];
            const Vector& c = face.corners[(corner + 2) % 4];
            const Vector turn = cross(minus(b, a), minus(c, b));
            // The turn at every corner points along the normal: counter-clockwise and convex.
            EXPECT_GT(dot(turn, face.normal), 0.99 * std::sqrt(dot(turn, turn)));
        }
    }
}

TEST(SolidFaces, UnitCubeGivesTheTwentyFourCornersInDrawingOrder) {
    const Faces faces = facesOf(Cube{{0, 0, 0}, 1});
    const Vector normals[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    const Vector corners[6][4] = {
        {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
        {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},
        {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
        {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},
        {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}},
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
    };
    for (int face = 0; face < 6; ++face) {
        EXPECT_EQ(faces[face].normal, normals[face]) << "face " << face + 1;
        for (int corner = 0; corner < 4; ++corner) {
            EXPECT_EQ(faces[face].corners[corner], corners[face][corner])
                << "face " << face + 1 << ", corner " << corner;
        }
    }
}

TEST(SolidFaces, AlignedBoxRunsFromMinimumToMaximum) {
    const Faces faces = facesOf(AlignedBox{{-1, 2, 3}, {4, 5, 9}});
    EXPECT_EQ(faces[0].corners[0], (Vector{-1, 2, 3}));
    EXPECT_EQ(faces[5].corners[2], (Vector{4, 5, 9}));
    expectClosedOutwardSolid(faces, Vector{1.5f, 3.5f, 6}, "aligned box");
}

TEST(SolidFaces, BoxFacesFollowItsHalfAxes) {
    const Faces faces = facesOf(Box({0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0, 4}));
    EXPECT_EQ(faces[0].normal, (Vector{0, 0, -1}));
    EXPECT_EQ(faces[0].corners[0], (Vector{-2, -3, -4}));
    EXPECT_EQ(faces[5].normal, (Vector{0, 0, 1}));
    EXPECT_EQ(faces[5].corners[0], (Vector{2, 3, 4}));
    // Each normal is the half-axis of its side, scaled to unit length.
    const Vector sides[6] = {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int face = 0; face < 6; ++face) {
        EXPECT_EQ(faces[face].normal, sides[face]) << "face " << face + 1;
    }
}

TEST(SolidFaces, EverySolidOfTheProgramsPlacementsIsClosedAndFacesOutwards) {
    RandomObjects objects;
    for (int round = 0; round < 200; ++round) {
        objects.randomCube();
        objects.randomAlignedBox();
        objects.randomBox();
        const std::string which = "round " + std::to_string(round);
        expectClosedOutwardSolid(facesOf(objects.cube), objects.cube.centre, which + ", cube");
        const AlignedBox& a = objects.alignedBox;
        // A flat box has no inside to face away from; the placements make none in practice.
        if (a.minimum.x < a.maximum.x && a.minimum.y < a.maximum.y && a.minimum.z < a.maximum.z) {
            const Vector middle{(a.minimum.x + a.maximum.x) / 2, (a.minimum.y + a.maximum.y) / 2,
                                (a.minimum.z + a.maximum.z) / 2};
            expectClosedOutwardSolid(facesOf(a), middle, which + ", aligned box");
        }
        expectClosedOutwardSolid(facesOf(objects.box), objects.box.centre, which + ", box");
    }
}

TEST(SolidFaces, FlatBoxPassesZeroNormalsUnscaled) {
    const Faces faces = facesOf(Box({1, 1, 1}, {2, 0, 0}, {0, 0, 0}, {0, 0, 4}));
    // u1 is zero: every cross product with it vanishes, and must not become NaN.
    for (int face : {0, 1, 3, 5}) {
        EXPECT_EQ(faces[face].normal, (Vector{0, 0, 0})) << "face " << face + 1;
    }
    // The faces across u1 keep a true normal: u0 × u2 points along -y.
    EXPECT_EQ(faces[2].normal, (Vector{0, -1, 0}));
    EXPECT_EQ(faces[4].normal, (Vector{0, 1, 0}));
}

// Where an eye-space point lands in normalised device coordinates.
Vector project(const float rows[16], const Vector& eye) {
    float clip[4];
    const float point[4] = {eye.x, eye.y, eye.z, 1.0f};
    for (int i = 0; i < 4; ++i) {
        clip[i] = 0;
        for (int k = 0; k < 4; ++k) {
            clip[i] += rows[4 * i + k] * point[k];
        }
    }
    return Vector{clip[0] / clip[3], clip[1] / clip[3], clip[2] / clip[3]};
}

TEST(CameraProjection, SceneCameraSeesNinetyDegreesFromNearToFar) {
    Camera camera;
    camera.near = 10;
    camera.far = 2000;
    float rows[16];
    camera.projection(rows);
    const float expected[16] = {
        1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2010.0f / 1990.0f, -40000.0f / 1990.0f, 0, 0, -1, 0};
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(rows[i], expected[i]) << "entry " << i;
    }
    struct Case {
        Vector eye;
        Vector device;
    };
    const Case cases[] = {
        {{10, 0, -10}, {1, 0, -1}},      // right edge, near plane
        {{0, 10, -10}, {0, 1, -1}},      // top edge
        {{-10, -10, -10}, {-1, -1, -1}}, // bottom left
        {{2000, 0, -2000}, {1, 0, 1}},   // right edge, far plane
        {{0, 0, -2000}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        const Vector device = project(rows, c.eye);
        EXPECT_NEAR(device.x, c.device.x, 1e-5) << c.eye.x << " " << c.eye.y << " " << c.eye.z;
        EXPECT_NEAR(device.y, c.device.y, 1e-5) << c.eye.x << " " << c.eye.y << " " << c.eye.z;
        EXPECT_NEAR(device.z, c.device.z, 1e-4) << c.eye.x << " " << c.eye.y << " " << c.eye.z;
    }
}

TEST(CameraProjection, OffCentreWindowAndTransformCompose) {
    Camera camera; // near 10, far 100
    camera.window = {0, -5, 10, 10};
    float rows[16];
    camera.projection(rows);
    // The window's left edge is the view's left edge, its right edge the right one.
    EXPECT_NEAR(project(rows, {0, 0, -10}).x, -1, 1e-5);
    EXPECT_NEAR(project(rows, {10, 0, -10}).x, 1, 1e-5);
    EXPECT_NEAR(project(rows, {0, 5, -10}).y, 1, 1e-5);
    // The transform comes after the frustum: mirroring x in it mirrors the picture.
    camera.transform[0] = -1;
    camera.projection(rows);
    EXPECT_NEAR(project(rows, {10, 0, -10}).x, -1, 1e-5);
}

// A point of the scene in eye coordinates, through the scene matrix.
Vector toEye(const float rows[16], const Vector& p) {
    return Vector{rows[0] * p.x + rows[1] * p.y + rows[2] * p.z + rows[3],
                  rows[4] * p.x + rows[5] * p.y + rows[6] * p.z + rows[7],
                  rows[8] * p.x + rows[9] * p.y + rows[10] * p.z + rows[11]};
}

void expectNear(const Vector& actual, const Vector& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3);
    EXPECT_NEAR(actual.y, expected.y, 1e-3);
    EXPECT_NEAR(actual.z, expected.z, 1e-3);
}

TEST(SceneMatrix, StartsFourHundredInFrontOfTheViewer) {
    float rows[16];
    Navigation().sceneMatrix(rows);
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -400, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(rows[i], expected[i]) << "entry " << i;
    }
}

TEST(SceneMatrix, PanZoomAndTurnsMoveTheScene) {
    struct Case {
        const char* name;
        Navigation navigation;
        Vector point;
        Vector eye;
    };
    const float r = 100 / std::sqrt(2.0f);
    const Case cases[] = {
        {"pan", {30, -20, 0, 0, 0}, {1, 2, 3}, {31, -18, -397}},
        {"zoom", {0, 0, 150, 0, 0}, {0, 0, 0}, {0, 0, -250}},
        // A quarter turn about y takes +x to -z, away from the viewer.
        {"turn", {0, 0, 0, 0, 90}, {100, 0, 0}, {0, 0, -500}},
        // A half tilt about the diagonal of x and z turns y upside down and leaves the axis.
        {"tilt", {0, 0, 0, 180, 0}, {0, 100, 0}, {0, -100, -400}},
        {"tilt axis", {0, 0, 0, 77, 0}, {r, 0, r}, {r, 0, r - 400}},
        // Turn first, then tilt: +x goes to -z, which the half tilt sends to -x.
        {"turn then tilt", {0, 0, 0, 180, 90}, {100, 0, 0}, {-100, 0, -400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float rows[16];
        c.navigation.sceneMatrix(rows);
        expectNear(toEye(rows, c.point), c.eye);
        EXPECT_EQ(rows[12], 0);
        EXPECT_EQ(rows[15], 1);
    }
}

} // namespace
