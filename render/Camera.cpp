#include <emmintrin.h>
#include <xmmintrin.h>

#include <cmath>
#include <limits>

#include "render/Renderer.h"

void Renderer::setPosition(const Vector4& p) { position = toPoint(p); }

void Renderer::setUp(const Vector4& upVector) {
    up = normalized(upVector);
    rebuildBasis();
}

void Renderer::lookAt(const Vector4& target) {
    forward = target - position;
    rebuildBasis();
}

void Renderer::lookAt(const Vector4& target, const Vector4& upVector) {
    up = upVector;
    forward = target - position;
    rebuildBasis();
}

void Renderer::rebuildBasis() {
    right = cross3(up, forward);
    // The new up is perpendicular to forward even when the given one was not.
    up = cross3(forward, right);
    normalize(right);
    normalize(up);
    normalize(forward);
    const Vector4* columns[3] = {&right, &up, &forward};
    const float Vector4::*rows[4] = {&Vector4::x, &Vector4::y, &Vector4::z, &Vector4::w};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            viewMatrix[row][column] = columns[column]->*rows[row];
        }
        viewMatrix[row][3] = row == 3 ? 1.0f : 0.0f;
    }
}

void Renderer::setViewScale(float scale) {
    viewScale = scale;
    // The sum of squares wraps like the 32-bit unsigned value it is.
    const std::uint32_t squares = width * width + height * height;
    const float distance = scale * std::sqrt(static_cast<float>(squares));
    // Truncated toward zero; a value no unsigned can hold is kept inside the range.
    if (!(distance > 0.0f)) {
        planeDistance = 0;
    } else if (distance >= static_cast<float>(std::numeric_limits<std::uint32_t>::max())) {
        planeDistance = std::numeric_limits<std::uint32_t>::max();
    } else {
        planeDistance = static_cast<std::uint32_t>(distance);
    }
}

Vector4 Renderer::viewDirection(float a, float b) const {
    const float c = static_cast<float>(planeDistance);
    return {
        viewMatrix[0][0] * a + viewMatrix[0][1] * b + viewMatrix[0][2] * c + viewMatrix[0][3] * 0.0f,
        viewMatrix[1][0] * a + viewMatrix[1][1] * b + viewMatrix[1][2] * c + viewMatrix[1][3] * 0.0f,
        viewMatrix[2][0] * a + viewMatrix[2][1] * b + viewMatrix[2][2] * c + viewMatrix[2][3] * 0.0f,
        0.0f};
}

// viewDirection and the normalisation of Ray::setDirection in four lanes, the
// same operations in the same order in each.
void Renderer::aimCameraRays(const FrameShare& share, const std::uint32_t* xs,
                             std::uint32_t count, std::uint32_t y, Vector4* directions) {
    const __m128 half = _mm_set1_ps(share.halfWidth);
    const __m128 b = _mm_set1_ps(static_cast<float>(y) - share.halfHeight);
    const __m128 c = _mm_set1_ps(static_cast<float>(share.planeDistance));
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    // One row of the view matrix applied to (a, b, c, 0), left to right.
    // Only a changes along the row: the other three products are the same
    // for every point, so they are worked out once (the sums keep their order).
    struct Row {
        __m128 m0, mb, mc, mz;
    };
    auto row = [&](const float* m) {
        return Row{_mm_set1_ps(m[0]), _mm_mul_ps(_mm_set1_ps(m[1]), b),
                   _mm_mul_ps(_mm_set1_ps(m[2]), c), _mm_mul_ps(_mm_set1_ps(m[3]), zero)};
    };
    const Row rows[3] = {row(share.view[0]), row(share.view[1]), row(share.view[2])};
    auto component = [&](const Row& r, __m128 a) {
        return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(r.m0, a), r.mb), r.mc), r.mz);
    };
    for (std::uint32_t i = 0; i < count; i += 4) {
        // Lanes past the end repeat the last point; they are not stored.
        const auto lane = [&](std::uint32_t k) {
            return static_cast<std::int32_t>(xs[i + k < count ? i + k : count - 1]);
        };
        // Set in registers: gathered through the stack in two halves, the
        // four were read back whole before the halves had reached the cache.
        const __m128i lanes = _mm_setr_epi32(lane(0), lane(1), lane(2), lane(3));
        // Every x is below 2^24, so the conversion is the scalar one.
        const __m128 a = _mm_sub_ps(_mm_cvtepi32_ps(lanes), half);
        __m128 x = component(rows[0], a);
        __m128 yy = component(rows[1], a);
        __m128 z = component(rows[2], a);
        __m128 w = zero;
        const __m128 length = _mm_sqrt_ps(_mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(yy, yy)), _mm_mul_ps(z, z)),
            _mm_mul_ps(w, w)));
        const __m128 k = _mm_div_ps(one, length);
        x = _mm_mul_ps(x, k);
        yy = _mm_mul_ps(yy, k);
        z = _mm_mul_ps(z, k);
        w = _mm_mul_ps(w, k);
        _MM_TRANSPOSE4_PS(x, yy, z, w);
        alignas(16) Vector4 out[4];
        _mm_store_ps(&out[0].x, x);
        _mm_store_ps(&out[1].x, yy);
        _mm_store_ps(&out[2].x, z);
        _mm_store_ps(&out[3].x, w);
        for (std::uint32_t k2 = 0; k2 < 4 && i + k2 < count; ++k2) directions[i + k2] = out[k2];
    }
}

Ray Renderer::rayThroughPixel(std::uint32_t x, std::uint32_t y) const {
    // No half-pixel shift: the image point (width/2, height/2) looks along forward.
    const float a = static_cast<float>(x) - (static_cast<float>(width) * 0.5f - subPixelRight);
    const float b = static_cast<float>(y) - (static_cast<float>(height) * 0.5f - subPixelDown);
    return Ray(position, viewDirection(a, b), 1, 1.0f);
}
