#pragma once

#include <cassert>

namespace quorin::intersection {

// An exact sum of doubles, kept as a non-overlapping expansion: components of increasing
// magnitude whose binary digits do not overlap, so that the largest one carries the sign of the
// whole sum. Every addition is error-free (the two-sum of Knuth and Dekker), provided the
// arithmetic rounds to nearest and nothing overflows, which the finite float inputs of the
// intersection tests guarantee: a product of two floats is exact in double and far inside its
// range.
//
// Used only where a rounded evaluation cannot decide a comparison, so it favours plainness
// over speed.
class Expansion {
public:
    // One comparison of the tests adds at most 22 non-zero terms, and each term adds at most one
    // component.
    static constexpr int capacity = 32;

    Expansion() noexcept = default;

    void add(double term) noexcept {
        assert(size < capacity);
        double carry = term;
        int kept = 0;
        for (int i = 0; i < size; ++i) {
            const double sum = carry + components[i];
            const double virtualTerm = sum - carry;
            const double error = (carry - (sum - virtualTerm)) + (components[i] - virtualTerm);
            if (error != 0.0) {
                components[kept++] = error;
            }
            carry = sum;
        }
        if (carry != 0.0 || kept == 0) {
            components[kept++] = carry;
        }
        size = kept;
    }

    void add(const Expansion& other) noexcept {
        for (int i = 0; i < other.size; ++i) {
            add(other.components[i]);
        }
    }

    void subtract(const Expansion& other) noexcept {
        for (int i = 0; i < other.size; ++i) {
            add(-other.components[i]);
        }
    }

    // Adds a·b: exact in double for floats a and b.
    void addProduct(float a, float b) noexcept { add(static_cast<double>(a) * b); }

    // -1, 0 or 1.
    int sign() const noexcept {
        if (size == 0) {
            return 0;
        }
        const double top = components[size - 1];
        return (top > 0.0) - (top < 0.0);
    }

    Expansion absolute() const noexcept {
        Expansion result = *this;
        if (sign() < 0) {
            for (int i = 0; i < result.size; ++i) {
                result.components[i] = -result.components[i];
            }
        }
        return result;
    }

private:
    double components[capacity];
    int size = 0;
};

} // namespace quorin::intersection
