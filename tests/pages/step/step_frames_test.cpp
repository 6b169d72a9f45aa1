/*
 * Checks the frame arithmetic of a step run through plain function calls, with no page, unit or
 * timer. Given a frame and the move settings, the functions under test return the next frame, the
 * number of positions left and the frame a run begins at. Both tests walk a table whose row name
 * is traced on failure.
 */
#include "pages/step/step_frames.h"

#include <gtest/gtest.h>

#include <optional>

namespace orvanta {
namespace {

StepSettings Move(float moveStart, float moveEnd, float framesPerStep) {
    StepSettings settings;
    settings.moveStart = moveStart;
    settings.moveEnd = moveEnd;
    settings.framesPerStep = framesPerStep;
    return settings;
}

// A move of 10 to 20 by 3 visits 10, 13, 16 and 19, so four positions are left; the next step, 22,
// is cut to 20. A step that can't reach the end has no count: near 32768, adding 0.001 to a float
// no longer changes it.
TEST(StepFrames, RunsStepOnUntilTheEndFrameAndNeverPastIt) {
    const struct {
        const char* name;
        StepSettings move;
        float from;
        float next;
        std::optional<int> positionsLeft;
    } cases[] = {
        {"step dividing the move", Move(10, 20, 2), 10, 12, 5},
        {"step not dividing the move", Move(10, 20, 3), 10, 13, 4},
        {"last step would pass the end", Move(10, 20, 3), 19, 20, 1},
        {"at the end frame", Move(10, 20, 3), 20, 20, 0},
        {"step longer than the move", Move(10, 12, 5), 10, 12, 1},
        {"backward move", Move(20, 10, -3), 20, 17, 4},
        {"backward move, last step", Move(20, 10, -3), 11, 10, 1},
        {"step pointing away from the end", Move(10, 20, -1), 15, 14, std::nullopt},
        {"step too small to get there", Move(0, 1.0e7f, 0.001f), 0, 0.001f, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NextRunFrame(c.from, c.move), c.next);
        EXPECT_EQ(PositionsLeft(c.from, c.move), c.positionsLeft);
    }
}

// Direction decides what lies beyond the end: 25 is pulled back to 20 on 10..20, and 5 up to 10 on
// 20..10. A frame before the start stays as it is.
TEST(StepFrames, RunStartingBeyondTheEndStartsAtTheEndFrame) {
    const struct {
        const char* name;
        StepSettings move;
        float startFrame;
        float first;
    } cases[] = {
        {"inside the move", Move(10, 20, 1), 12, 12},
        {"at the end", Move(10, 20, 1), 20, 20},
        {"beyond the end", Move(10, 20, 1), 25, 20},
        {"before the start", Move(10, 20, 1), 5, 5},
        {"beyond the end of a backward move", Move(20, 10, -1), 5, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FirstRunFrame(c.startFrame, c.move), c.first);
    }
}

}  // namespace
}  // namespace orvanta
