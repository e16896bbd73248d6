#include "render/camera/FrameCamera.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>

#include "render/camera/Camera.h"

void FrameCamera::copy(const Camera& camera) {
    eye = camera.position;
    forward = camera.forward;
    for (int row = 0; row < 3; ++row) std::copy_n(camera.viewMatrix[row], 4, view[row]);
    planeDistance = camera.planeDistance;
    // The sub-pixel offset moves the image's centre the other way.
    halfWidth = static_cast<float>(camera.width) * 0.5f - camera.subPixelRight;
    halfHeight = static_cast<float>(camera.height) * 0.5f - camera.subPixelDown;
}

// Camera::viewDirection and the normalisation of Ray::setDirection in four lanes, the
// same operations in the same order in each.
void FrameCamera::aimRays(const std::uint32_t* xs, std::uint32_t count, std::uint32_t y,
                          Vector4* directions) const {
    const __m128 half = _mm_set1_ps(halfWidth);
    const __m128 b = _mm_set1_ps(static_cast<float>(y) - halfHeight);
    const __m128 c = _mm_set1_ps(static_cast<float>(planeDistance));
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
    const Row rows[3] = {row(view[0]), row(view[1]), row(view[2])};
    auto component = [&](const Row& r, __m128 a) {
        return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(r.m0, a), r.mb), r.mc), r.mz);
    };
    for (std::uint32_t i = 0; i < count; i += 4) {
        // Lanes past the end repeat the last point; they are not stored.
        const auto lane = [&](std::uint32_t k) {
            return static_cast<std::int32_t>(xs[i + k < count ? i + k : count - 1]);
        };
        // Set in registers: gathered through the stack in two halves, the
        // four would be read back whole before the halves reach the cache.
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
