/*
 * Tests the frame renderer from its smallest rule up to whole pictures. The first tests check when
 * neighbouring samples agree closely enough to be interpolated, and how the values between them
 * are averaged. The others render small scenes and compare the result with a reference: every
 * pixel traced, one thread, one frame at a time, the SSE2 target, or a direct trace through the
 * object tree. A reference is copied or drawn into a buffer of its own, because a later render
 * into the window's pixels overwrites the picture there. Settings on a renderer last from one
 * render to the next, so the order of the setter calls matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>
#include <vector>

#include "render/frame/Renderer.h"
#include "render/refine/Interpolation.h"
#include "tests/OffscreenWindow.h"
#include "tests/render/AdaptiveComparison.h"
#include "tests/render/SimdTargets.h"
#include "tests/render/TestRoom.h"

namespace {

TEST(Agreement, ColourObjectsAndWhatIsNotCompared) {
    // The two worlds serve only as two different object addresses here; nothing is traced through
    // them.
    const World a(nullptr, 1.0f);
    const World b(nullptr, 1.0f);
    SampleRecord base;
    // Red starts at 0 so that a difference of exactly 0.1f can be made.
    base.color = {0.0f, 0.5f, 0.5f, 0};
    base.object = &a;
    struct Case {
        const char* what;
        // A plain function pointer is enough because none of the lambdas below captures anything;
        // the other object is passed in as an argument instead.
        void (*change)(SampleRecord&, const SceneObject*);
        bool agrees;
    };
    const Case cases[] = {
        {"identical", [](SampleRecord&, const SceneObject*) {}, true},
        {"difference of exactly 0.1", [](SampleRecord& s, const SceneObject*) { s.color.r = 0.1f; },
         false},
        {"difference just below 0.1",
         [](SampleRecord& s, const SceneObject*) { s.color.r = std::nextafter(0.1f, 0.0f); }, true},
        {"difference below 0.1 in another channel",
         [](SampleRecord& s, const SceneObject*) { s.color.g += 0.0999f; }, true},
        {"summed over channels",
         [](SampleRecord& s, const SceneObject*) {
             // Each channel moves by only 0.04, and with their signs the changes add up to just
             // 0.04. Their absolute values add up to 0.12, which is over the limit, so this case
             // fails if signs are allowed to cancel or channels are judged one by one.
             s.color.r += 0.04f;
             s.color.g -= 0.04f;
             s.color.b += 0.04f;
         },
         false},
        {"other object", [](SampleRecord& s, const SceneObject* o) { s.object = o; }, false},
        {"other secondary object",
         [](SampleRecord& s, const SceneObject* o) { s.secondaryObject = o; }, false},
        {"only secondary colour and coordinates differ",
         [](SampleRecord& s, const SceneObject*) {
             // Large changes on purpose: none of these fields may have a say in whether two
             // samples agree.
             s.secondaryColor = {9, 9, 9, 9};
             s.u = 100;
             s.secondaryV = -7;
         },
         true},
    };
    for (const Case& c : cases) {
        // Starts again from the base each time, so that one case's change does not carry over into
        // the next.
        SampleRecord other = base;
        c.change(other, &b);
        EXPECT_EQ(agree(base, other), c.agrees) << c.what;
    }
}

TEST(Agreement, CentreNeedsBothPairsAndFourEqualObjects) {
    const World a(nullptr, 1.0f);
    SampleRecord s;
    s.object = &a;
    SampleRecord brighter = s;
    brighter.color.r = 0.2f;
    EXPECT_TRUE(centreAgrees(s, s, s, s));
    EXPECT_FALSE(centreAgrees(s, s, s, brighter));  // left/right agree, up/down do not
    EXPECT_FALSE(centreAgrees(s, brighter, s, s));
    // Left and up may differ as long as each pair agrees.
    SampleRecord slightly = s;
    slightly.color.r = 0.09f;
    EXPECT_TRUE(centreAgrees(slightly, slightly, s, s));
    // Each pair's difference must be strictly below 0.1.
    SampleRecord edge = s;
    edge.color.r = 0.1f;
    EXPECT_FALSE(centreAgrees(s, edge, s, s));
    EXPECT_FALSE(centreAgrees(s, s, s, edge));
    // The largest float below 0.1f, used in both pairs at once: the limit holds for each pair
    // alone, and the two differences are not added together.
    edge.color.r = std::nextafter(0.1f, 0.0f);
    EXPECT_TRUE(centreAgrees(s, edge, s, edge));
}

TEST(Agreement, MidpointAndCentreAverage) {
    const World a(nullptr, 1.0f);
    SampleRecord l, r, u, d, target;
    l.object = r.object = u.object = d.object = &a;
    // The four values differ so that each mean shows which samples went into it: left and right
    // give (0 + 1) / 2 = 0.5, all four give (0 + 1 + 2 + 5) / 4 = 2.
    l.u = 0;
    r.u = 1;
    u.u = 2;
    d.u = 5;
    l.secondaryColor.g = 1;
    r.secondaryColor.g = 3;
    // A value none of the neighbours is given, so finding it unchanged after fillMidpoint shows
    // that the fill does not write this channel.
    target.color.a = 7;
    fillMidpoint(target, l, r);
    EXPECT_EQ(target.u, 0.5f);
    EXPECT_EQ(target.secondaryColor.g, 2.0f);
    EXPECT_EQ(target.color.a, 7.0f);
    fillCentre(target, l, r, u, d);
    EXPECT_EQ(target.u, 2.0f);
    EXPECT_EQ(target.object, &a);
}

// A size with remainder 0 or 1 on division by 4 stays as it is, remainder 2 or 3 goes up to the
// next multiple of 4, and nothing is below 4. With grid lines on every fourth pixel, 641 pixels
// end at pixel 640, which is itself a line, while 642 end at 641 and need the line at 644.
TEST(FrameRenderer, GridSizes) {
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {640, 640}, {641, 641}, {642, 644}, {643, 644}, {0, 4}, {1, 4},
        {3, 4},     {4, 4},     {5, 5},     {6, 8},     {7, 8}, {480, 480},
    };
    for (auto [picture, grid] : cases) EXPECT_EQ(Renderer::gridSizeFor(picture), grid) << picture;
}

// A checkerboard of one-pixel squares in texture coordinates: only per-pixel
// colour lookups can show it.
class Checker : public Material {
public:
    // Declaring getColor below would hide every base overload of that name, so the using line
    // after this keeps them callable.
    Checker() : Material({}, {1, 1, 1, 1}, 0, 0, 0, 0, 1, 0, 0) {}
    using Material::getColor;
    Color4 getColor(float u, float v) const override {
        // Rounds down rather than towards zero: a bare cast would turn both -0.5 and 0.5 into 0
        // and make the squares on either side of the origin run together. For u = -0.5, v = 0.5
        // the sum is -1 + 0 = -1, whose lowest bit is set, so the square is dark.
        const bool odd = (static_cast<int>(std::floor(u)) + static_cast<int>(std::floor(v))) & 1;
        return odd ? Color4{0.2f, 0.2f, 0.2f, 1} : Color4{1, 1, 1, 1};
    }
};

TEST(FrameRenderer, EvenSurfaceTracesOnlyTheGridAndStaysSharp) {
    OffscreenWindow screen(640, 480);
    Renderer renderer(screen.window.width, screen.window.height, screen.window.gamma);
    Checker checker;
    World world(&checker, 1.0f);
    // A plane square to the view, so its texture coordinates are linear in the
    // pixel: one unit per pixel, pixel centres half-way between square edges.
    Checker wallMaterial;
    world.addChild(std::make_unique<Plane>(Vector4{0.5f, 0.5f, 400, 1}, Vector4{1, 0, 0, 0},
                                           Vector4{0, 1, 0, 0}, &wallMaterial, 1.0f),
                   false);
    LightList lights;
    renderer.camera.setPosition({0, 0, 0, 1});
    renderer.camera.lookAt({0, 0, 1, 1}, {0, 1, 0, 0});
    renderer.camera.setViewScale(0.5f);
    renderer.render(world, lights, screen.window.pixels);
    // Grid points lie on every fourth pixel with one more at the end: 640 / 4 + 1 = 161 across and
    // 480 / 4 + 1 = 121 down. An exact match means that no cell was refined by further tracing.
    EXPECT_EQ(renderer.lastFrameCounters().tracedPoints, 161u * 121u);
    const std::vector<std::uint32_t> adaptive(screen.window.pixels,
                                              screen.window.pixels + 640 * 480);
    // Only the light and the dark square's pixel values may occur. Blending colours between grid
    // points, instead of looking them up at each pixel, would add values in between.
    std::set<std::uint32_t> values(adaptive.begin(), adaptive.end());
    EXPECT_EQ(values.size(), 2u);

    renderer.setTraceAll(true);
    renderer.render(world, lights, screen.window.pixels);
    EXPECT_EQ(renderer.lastFrameCounters().tracedPoints, 640u * 480u);
    EXPECT_EQ(renderer.lastFrameCounters().interpolatedPoints, 0u);
    // The limit below comes to 307 of the 307200 pixels.
    int differing = 0;
    for (std::size_t i = 0; i < adaptive.size(); ++i)
        differing += adaptive[i] != screen.window.pixels[i];
    // Only rounding of interpolated coordinates right on a square's edge may differ.
    EXPECT_LT(differing, 640 * 480 / 1000);
}

TEST(FrameRenderer, EveryPictureSizeShowsOnlyThisFramesSamples) {
    const std::pair<int, int> sizes[] = {{1, 1},  {2, 2},     {3, 3},     {1, 9},    {5, 7},
                                         {6, 10}, {641, 481}, {642, 482}, {643, 483}};
    for (auto [w, h] : sizes) {
        OffscreenWindow screen(w, h);
        Renderer renderer(screen.window.width, screen.window.height, screen.window.gamma);
        renderer.setKeepSamples(true);
        // Both rooms stay alive through both renders, so no object of the second can reuse an
        // address of the first. A sample left over from the first frame therefore always points to
        // an object outside the second room.
        TestRoom before;
        TestRoom after;
        before.place(renderer, 0.3f);
        renderer.render(*before.world, before.lights, screen.window.pixels);
        after.place(renderer, 0.3f);
        renderer.render(*after.world, after.lights, screen.window.pixels);
        std::set<const SceneObject*> afterObjects(after.world->children->begin(),
                                                  after.world->children->end());
        // A ray can also end on the world itself, which is not among its own children. Only direct
        // children are collected, so an object nested deeper in the room would be counted as
        // stale.
        afterObjects.insert(after.world.get());
        int stale = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const SampleRecord& s = renderer.sampleAt(x, y);
                // A null primary object counts as stale too, as every pixel must have been given
                // one; a null secondary object is accepted in the next line.
                stale += afterObjects.count(s.object) == 0;
                stale += s.secondaryObject != nullptr && afterObjects.count(s.secondaryObject) == 0;
            }
        }
        EXPECT_EQ(stale, 0) << w << "x" << h;
    }
}

// Adaptive against traced-everywhere on the room: silhouettes and shadow
// borders are traced in both, so they match; elsewhere the interpolation
// leaves small differences.
TEST(FrameRenderer, AdaptivePictureIsCloseToTheTracedOne) {
    OffscreenWindow screen(320, 240);
    Renderer renderer(screen.window.width, screen.window.height, screen.window.gamma);
    TestRoom::configure(renderer);
    TestRoom room;
    AdaptiveComparison comparison;
    for (float t : {0.0f, 1.1f, 2.7f}) {
        room.place(renderer, t);
        // The drawing is passed as a callback, so that the comparison can change the renderer's
        // settings and draw the same placed scene as often as it needs.
        comparison.addFrame(renderer, screen.window.pixels, [&] {
            renderer.render(*room.world, room.lights, screen.window.pixels);
        });
    }
    comparison.report(std::cout, "test room at 320x240 over 3 frames");
    // The limits tighten with how visible an error is: fewer than one in 500 may show another
    // object, while up to a quarter may differ in value as long as the mean difference stays
    // small.
    EXPECT_LT(comparison.objectsDiffer, comparison.total / 500);
    EXPECT_LT(comparison.differing, comparison.total / 4);
    EXPECT_LT(comparison.meanChannelDifference(), 1.0);
}

TEST(FrameRenderer, ThreadCountDoesNotChangeThePicture) {
    OffscreenWindow screen(161, 97);
    Renderer renderer(screen.window.width, screen.window.height, screen.window.gamma);
    TestRoom::configure(renderer);
    TestRoom room;
    room.place(renderer, 1.7f);
    renderer.setThreadCount(1);
    renderer.render(*room.world, room.lights, screen.window.pixels);
    const std::vector<std::uint32_t> single(screen.window.pixels, screen.window.pixels + 161 * 97);
    // A copy, taken before the next render replaces the counts.
    const RayCounters counted = renderer.lastFrameCounters();
    for (std::uint32_t threads : {2u, 3u, 7u}) {
        renderer.setThreadCount(threads);
        renderer.render(*room.world, room.lights, screen.window.pixels);
        EXPECT_TRUE(std::equal(single.begin(), single.end(), screen.window.pixels)) << threads;
        // The total must not depend on how the work was divided, so a row traced twice or a
        // thread's count left out shows here even when the picture is right.
        EXPECT_EQ(renderer.lastFrameCounters().shadowRays, counted.shadowRays) << threads;
    }
}

// Frames drawn two at a time, the camera and the lights moved on for the
// second while the first is drawn, as the plain demo does: each picture and
// its counts are those of the same frame drawn alone, also traced
// throughout, whatever the thread count, and in the order begun.
TEST(FrameRenderer, OverlappingFramesDrawTheSamePicturesAsFramesAlone) {
    constexpr std::uint32_t w = 97, h = 61;
    constexpr int frames = 7;
    OffscreenWindow screen(w, h);
    Renderer renderer(screen.window.width, screen.window.height, screen.window.gamma);
    TestRoom::configure(renderer);
    TestRoom room;
    auto timeOf = [](int frame) { return 1.0f + 0.6f * static_cast<float>(frame); };
    for (bool traceAll : {false, true}) {
        renderer.setTraceAll(traceAll);
        renderer.setThreadCount(1);
        // Reference pictures, drawn on one thread with no second frame under way; they are made
        // anew for each tracing mode.
        std::vector<std::vector<std::uint32_t>> alone(frames, std::vector<std::uint32_t>(w * h));
        std::vector<std::uint64_t> aloneRays(frames);
        for (int f = 0; f < frames; ++f) {
            room.place(renderer, timeOf(f));
            renderer.render(*room.world, room.lights, alone[f].data());
            aloneRays[f] = renderer.lastFrameCounters().rays();
        }
        for (std::uint32_t threads : {2u, 3u, 8u}) {
            renderer.setThreadCount(threads);
            // One buffer per frame, since two frames are being drawn at the same time and would
            // overwrite each other in a shared one.
            std::vector<std::vector<std::uint32_t>> pictures(frames,
                                                             std::vector<std::uint32_t>(w * h));
            int begun = 0;
            auto begin = [&] {
                // Moves the one shared room and camera while the frame before may still be being
                // drawn. The pictures match only if that frame no longer depends on their current
                // state once beginRender has returned.
                room.place(renderer, timeOf(begun));
                renderer.beginRender(*room.world, room.lights, pictures[begun].data());
                ++begun;
            };
            // One frame is begun ahead of the loop and each pass begins the next before finishing
            // the oldest, so two are under way until the last pass, which begins none. That makes
            // seven begins and seven finishes.
            begin();
            for (int f = 0; f < frames; ++f) {
                if (begun < frames) begin();
                renderer.finishRender();
                EXPECT_EQ(renderer.lastFrameCounters().rays(), aloneRays[f]) << f;
                EXPECT_TRUE(pictures[f] == alone[f])
                    << "frame " << f << ", " << threads << " threads, traced " << traceAll;
            }
        }
    }
}

// Each target forced in turn, adaptive and traced throughout, on one thread
// and on several: the same picture as the base target's, bit for bit.
TEST(FrameRenderer, EverySimdTargetGivesTheSamePicture) {
    // Widths 161 and 5 leave one pixel over after groups of four, the number of floats in an SSE2
    // register, while 64 leaves none. The last size is also lower than one grid cell.
    for (auto [w, h] : {std::pair{161, 97}, std::pair{64, 49}, std::pair{5, 3}}) {
        OffscreenWindow screen(w, h);
        Renderer renderer(screen.window.width, screen.window.height, screen.window.gamma);
        TestRoom::configure(renderer);
        TestRoom room;
        const std::size_t pixels = static_cast<std::size_t>(w) * h;
        for (bool traceAll : {false, true}) {
            renderer.setTraceAll(traceAll);
            for (float t : {0.4f, 2.9f}) {
                room.place(renderer, t);
                // The loops below leave the last target and four threads set, so both are set
                // again before each base picture.
                renderer.setSimdTarget(SimdTarget::Sse2);
                renderer.setThreadCount(1);
                renderer.render(*room.world, room.lights, screen.window.pixels);
                const std::vector<std::uint32_t> base(screen.window.pixels,
                                                      screen.window.pixels + pixels);
                for (SimdTarget target : supportedSimdTargets()) {
                    for (std::uint32_t threads : {1u, 4u}) {
                        renderer.setSimdTarget(target);
                        renderer.setThreadCount(threads);
                        renderer.render(*room.world, room.lights, screen.window.pixels);
                        EXPECT_TRUE(std::equal(base.begin(), base.end(), screen.window.pixels))
                            << simdTargetName(target) << ", " << threads << " threads, " << w << "x"
                            << h << (traceAll ? " traced" : " adaptive") << ", t " << t;
                    }
                }
            }
        }
    }
}

}  // namespace

namespace {

// Stricter than ==, which takes 0.0 and -0.0 as equal, and also usable for NaN, which == never
// finds equal to itself.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Coordinates of an absent secondary object are stale by design and not compared.
bool sameSample(const SampleRecord& a, const SampleRecord& b) {
    // Looking at one side's secondary object is enough, because the return below also requires
    // both pointers to be equal. Alpha is not compared in either colour.
    const bool secondaryCoordinates =
        a.secondaryObject == nullptr ||
        (sameBits(a.secondaryU, b.secondaryU) && sameBits(a.secondaryV, b.secondaryV));
    return a.object == b.object && a.secondaryObject == b.secondaryObject && secondaryCoordinates &&
           sameBits(a.color.r, b.color.r) && sameBits(a.color.g, b.color.g) &&
           sameBits(a.color.b, b.color.b) && sameBits(a.u, b.u) && sameBits(a.v, b.v) &&
           sameBits(a.secondaryColor.r, b.secondaryColor.r) &&
           sameBits(a.secondaryColor.g, b.secondaryColor.g) &&
           sameBits(a.secondaryColor.b, b.secondaryColor.b);
}

// The frame renderer traces through its flat copy of the tree; the public
// trace walks the tree itself. Both must give the very same bits.
TEST(FrameRenderer, FlatCopyTracesExactlyLikeTheTree) {
    OffscreenWindow screen(160, 120);
    Renderer renderer(screen.window.width, screen.window.height, screen.window.gamma);
    TestRoom::configure(renderer);
    // Without this most samples would be interpolated and could not be expected to equal a direct
    // trace bit for bit.
    renderer.setTraceAll(true);
    renderer.setKeepSamples(true);
    TestRoom room;
    int compared = 0;
    int different = 0;
    for (float t : {0.0f, 0.9f, 2.3f, 4.4f}) {
        room.place(renderer, t);
        renderer.render(*room.world, room.lights, screen.window.pixels);
        // Found again for each frame after the room is placed, because the camera may then be
        // inside another object. The direct trace needs it as the medium its rays start in.
        const SceneObject* medium = room.world->innermostContaining(renderer.camera.position);
        for (std::uint32_t y = 0; y < 120; ++y) {
            for (std::uint32_t x = 0; x < 160; ++x) {
                // A new record for each pixel, so that nothing from the pixel before can hide a
                // field the trace leaves unset.
                SampleRecord tree;
                renderer.trace(renderer.camera.rayThroughPixel(x, y), *medium, room.lights, tree);
                different += !sameSample(tree, renderer.sampleAt(x, y));
                ++compared;
            }
        }
    }
    // Makes sure the loops visited all 76800 pixels, since a count of no differences would also
    // come from comparing nothing.
    EXPECT_EQ(compared, 4 * 160 * 120);
    EXPECT_EQ(different, 0);
}

}  // namespace
