#pragma once

#include "settings/file_replacement.h"

namespace orvanta {

// Whole files written with QSaveFile: a temporary file beside the old one, synced and renamed
// over it at the commit, never written in place (no direct-write fallback).
class QtSaveFileCalls final : public FileCalls {
public:
    FileReplacement writeWhole(const std::string& path, std::string_view bytes,
                               const Prepare& prepare) override;
};

}  // namespace orvanta
