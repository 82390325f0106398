#pragma once
// Builds the source that a configuration selects. Kept apart from the interface, so a file
// that only drives a source does not depend on every kind of source.

#include <filesystem>
#include <memory>

#include "base/result.h"
#include "comm/source.h"
#include "models/models.h"

// Builds the source that the configuration's kind selects, from a copy of that kind's
// settings; performs no input or output. pki_dir is the OPC UA client's certificate directory
// (empty: none). Only a simulator whose signals the waveforms cannot work with is refused.
[[nodiscard]] Result<std::unique_ptr<CommunicationSource>> create_source(const SourceConfig& config,
                                                                         const std::filesystem::path& pki_dir);
