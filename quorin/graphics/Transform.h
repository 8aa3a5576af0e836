#pragma once

#include "quorin/Export.h"
#include "quorin/graphics/Point.h"
#include "quorin/graphics/Rect.h"
#include "quorin/object/Object.h"

#include <array>
#include <cmath>

namespace quorin::graphics {

// A 2D affine transform: (x, y) maps to (a·x + b·y + c, d·x + e·y + f). The coefficients are
// the two rows of a row-major 2×3 matrix whose implicit third row is (0 0 1).
//
// Transforms are values: owners embed them, the operations return new ones, and the reference
// count of a transform never governs its lifetime.
template <typename T>
class QUORIN_EXPORT Transform : public object::Object {
    QUORIN_CLASS_PATH(Object, "Transform")

public:
    // Starts as the identity, so that no owner can read coefficients nobody set.
    Transform() noexcept { setIdentity(); }
    // The transform of coefficients `a` to `f`, and a copy.
    Transform(T a, T b, T c, T d, T e, T f) noexcept : a(a), b(b), c(c), d(d), e(e), f(f) {}
    Transform(const Transform& other) noexcept = default;
    // Copies the coefficients only: the receiver keeps its own object header and count.
    Transform& operator=(const Transform& other) noexcept = default;

    // Makes this the identity.
    void setIdentity() noexcept {
        a = T(1);
        b = T(0);
        c = T(0);
        d = T(0);
        e = T(1);
        f = T(0);
    }

    // This transform followed by a move by p.
    Transform translated(Point p) const noexcept {
        Transform result(*this);
        result.c += p.x;
        result.f += p.y;
        return result;
    }

    // This transform applied after `other`: the result maps a point through `other` first.
    Transform operator*(const Transform& other) const noexcept {
        return Transform(a * other.a + b * other.d, a * other.b + b * other.e,
                         a * other.c + b * other.f + c, d * other.a + e * other.d,
                         d * other.b + e * other.e, d * other.c + e * other.f + f);
    }

    // The image of `p` under the transform.
    Point map(Point p) const noexcept {
        return Point{static_cast<float>(a * p.x + b * p.y + c),
                     static_cast<float>(d * p.x + e * p.y + f)};
    }

    // Maps a rectangle of the target space back into the source space. The shear enters only
    // through the determinant, so the result is exact for scalings and translations, the only
    // transforms the views build. A singular transform has no inverse: it answers the empty
    // rectangle at the origin instead of infinities.
    Rect inverseMapRect(Rect rect) const noexcept {
        const T det = a * e - d * b;
        if (det == T(0)) {
            return Rect{};
        }
        // A determinant so small that its reciprocal overflows is singular at this precision.
        const T r = T(1) / det;
        if (!std::isfinite(r)) {
            return Rect{};
        }
        return Rect{
            static_cast<float>((rect.x - c) * e * r), static_cast<float>((rect.y - f) * a * r),
            static_cast<float>(rect.width * e * r), static_cast<float>(rect.height * a * r)};
    }

    // The 4×4 matrix with rows (a b 0 c), (d e 0 f), (0 0 1 0), (0 0 0 1) in the column-major
    // order glLoadMatrixf takes. z passes through unchanged.
    std::array<float, 16> toGLMatrix() const noexcept {
        return {static_cast<float>(a),
                static_cast<float>(d),
                0.0f,
                0.0f,
                static_cast<float>(b),
                static_cast<float>(e),
                0.0f,
                0.0f,
                0.0f,
                0.0f,
                1.0f,
                0.0f,
                static_cast<float>(c),
                static_cast<float>(f),
                0.0f,
                1.0f};
    }

    // Equal when all six coefficients are.
    bool operator==(const Transform& other) const noexcept {
        return a == other.a && b == other.b && c == other.c && d == other.d && e == other.e &&
               f == other.f;
    }

    T a; // factor of x in x'
    T b; // factor of y in x'
    T c; // translation in x
    T d; // factor of x in y'
    T e; // factor of y in y'
    T f; // translation in y
};

extern template class Transform<float>;

} // namespace quorin::graphics
