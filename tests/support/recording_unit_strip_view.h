/*
 * Keeps the latest value set for each unit's part of the strip, so a test reads arrays where the
 * console would show widgets. A setter overwrites one element and keeps no history, so repeated
 * calls and their order cannot be told afterwards. The unit index is not checked and must lie in
 * 0..kUnitCount-1.
 */
#pragma once

#include <array>
#include <string>

#include "console/unit_supervisor.h"

namespace orvanta::test_support {

// The per-unit strip as texts.
class RecordingUnitStripView : public UnitStripView {
public:
    void setConnectButtonText(int unit, std::string_view text) override {
        connectButtons[unit] = text;
    }
    void setStatusButtonText(int unit, std::string_view text) override {
        statusButtons[unit] = text;
    }
    void setFrameCountText(int unit, std::string_view text) override { frameCounts[unit] = text; }
    void setStatusLook(int unit, UnitLook look) override { looks[unit] = look; }
    void setUnitLive(int unit, bool isLive) override { live[unit] = isLive; }
    void setStateAge(int unit, std::string_view age) override { stateAges[unit] = age; }
    void setLinkHealth(int unit, std::string_view text) override { health[unit] = text; }
    void setStopOwed(int unit, std::string_view text) override { stopOwed[unit] = text; }
    void setUnitAlarm(int unit, bool alarm) override { alarms[unit] = alarm; }
    void setUnitName(int unit, std::string_view name) override { names[unit] = name; }
    void setUnitInTake(int unit, bool taking) override { inTake[unit] = taking; }

    std::array<std::string, kUnitCount> connectButtons;
    std::array<std::string, kUnitCount> statusButtons;
    std::array<std::string, kUnitCount> frameCounts;
    // The braces here and on the bool arrays zero the elements, so a unit that was never set reads
    // the same in each run; the strings start empty without them.
    std::array<UnitLook, kUnitCount> looks{};
    std::array<bool, kUnitCount> live{};
    std::array<std::string, kUnitCount> stateAges;
    std::array<std::string, kUnitCount> health;
    std::array<std::string, kUnitCount> stopOwed;
    std::array<bool, kUnitCount> alarms{};
    std::array<std::string, kUnitCount> names;
    std::array<bool, kUnitCount> inTake{};
};

}  // namespace orvanta::test_support
