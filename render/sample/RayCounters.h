/*
 * Tallies kept in plain integers without atomics, so each thread needs its own copy, merged
 * through +=.
 */
#pragma once

#include <cstdint>

// What one frame cost, counted per thread and summed after the frame.
struct RayCounters {
    std::uint64_t tracedPoints = 0;
    // A fill of 64 points that queues 5 for tracing adds 59 here.
    std::uint64_t interpolatedPoints = 0;
    std::uint64_t cameraRays = 0;
    std::uint64_t shadowRays = 0;
    std::uint64_t reflectedRays = 0;
    std::uint64_t refractedRays = 0;

    std::uint64_t rays() const { return cameraRays + shadowRays + reflectedRays + refractedRays; }

    // A new counter needs its own line here, or merging drops its counts.
    RayCounters& operator+=(const RayCounters& other) {
        tracedPoints += other.tracedPoints;
        interpolatedPoints += other.interpolatedPoints;
        cameraRays += other.cameraRays;
        shadowRays += other.shadowRays;
        reflectedRays += other.reflectedRays;
        refractedRays += other.refractedRays;
        return *this;
    }
};
