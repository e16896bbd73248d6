#pragma once

#include <cmath>

#include "render/sample/SampleRecord.h"

// How neighbouring samples fill the points between them. Only the lit colour
// and the two objects decide agreement: texture coordinates and the secondary
// light are averaged whatever they are, because surface colours are looked up
// per pixel afterwards.

// Below this summed colour difference two samples are close enough to blend.
inline constexpr float agreementThreshold = 0.1f;

inline float colorDifference(const SampleRecord& a, const SampleRecord& b) {
    return std::fabs(a.color.r - b.color.r) + std::fabs(a.color.g - b.color.g) +
           std::fabs(a.color.b - b.color.b);
}

inline bool agree(const SampleRecord& a, const SampleRecord& b) {
    return colorDifference(a, b) < agreementThreshold && a.object == b.object &&
           a.secondaryObject == b.secondaryObject;
}

// The fourth colour components of the target are left as they are.
inline void fillMidpoint(SampleRecord& target, const SampleRecord& a, const SampleRecord& b) {
    target.color.r = (a.color.r + b.color.r) * 0.5f;
    target.color.g = (a.color.g + b.color.g) * 0.5f;
    target.color.b = (a.color.b + b.color.b) * 0.5f;
    target.object = a.object;
    target.u = (a.u + b.u) * 0.5f;
    target.v = (a.v + b.v) * 0.5f;
    target.secondaryColor.r = (a.secondaryColor.r + b.secondaryColor.r) * 0.5f;
    target.secondaryColor.g = (a.secondaryColor.g + b.secondaryColor.g) * 0.5f;
    target.secondaryColor.b = (a.secondaryColor.b + b.secondaryColor.b) * 0.5f;
    target.secondaryObject = a.secondaryObject;
    target.secondaryU = (a.secondaryU + b.secondaryU) * 0.5f;
    target.secondaryV = (a.secondaryV + b.secondaryV) * 0.5f;
}

// A cell centre is filled when left/right and up/down each agree in colour
// and all four hit the same objects.
inline bool centreAgrees(const SampleRecord& l, const SampleRecord& r, const SampleRecord& u,
                         const SampleRecord& d) {
    return colorDifference(l, r) < agreementThreshold &&
           colorDifference(u, d) < agreementThreshold && l.object == r.object &&
           l.object == u.object && l.object == d.object && l.secondaryObject == r.secondaryObject &&
           l.secondaryObject == u.secondaryObject && l.secondaryObject == d.secondaryObject;
}

inline float mean4(float l, float r, float u, float d) { return (l + r + u + d) * 0.25f; }

inline void fillCentre(SampleRecord& target, const SampleRecord& l, const SampleRecord& r,
                       const SampleRecord& u, const SampleRecord& d) {
    target.color.r = mean4(l.color.r, r.color.r, u.color.r, d.color.r);
    target.color.g = mean4(l.color.g, r.color.g, u.color.g, d.color.g);
    target.color.b = mean4(l.color.b, r.color.b, u.color.b, d.color.b);
    target.object = l.object;
    target.u = mean4(l.u, r.u, u.u, d.u);
    target.v = mean4(l.v, r.v, u.v, d.v);
    target.secondaryColor.r =
        mean4(l.secondaryColor.r, r.secondaryColor.r, u.secondaryColor.r, d.secondaryColor.r);
    target.secondaryColor.g =
        mean4(l.secondaryColor.g, r.secondaryColor.g, u.secondaryColor.g, d.secondaryColor.g);
    target.secondaryColor.b =
        mean4(l.secondaryColor.b, r.secondaryColor.b, u.secondaryColor.b, d.secondaryColor.b);
    target.secondaryObject = l.secondaryObject;
    target.secondaryU = mean4(l.secondaryU, r.secondaryU, u.secondaryU, d.secondaryU);
    target.secondaryV = mean4(l.secondaryV, r.secondaryV, u.secondaryV, d.secondaryV);
}
