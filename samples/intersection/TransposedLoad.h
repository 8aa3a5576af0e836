#pragma once

namespace quorin::intersection {

// Replaces the current OpenGL matrix with `rows`, a 4 × 4 matrix stored row by row, through the
// transposed load of the process-wide extension table; a context without that entry gets the
// transpose through the plain load, with the same result.
void loadRowMajor(const float rows[16]) noexcept;

} // namespace quorin::intersection
