/*
 * Serialises a stream message to compact JSON through the schemas of its records.
 */
#include "comm/stream_records.h"

std::string event_json(const DataEvent& event) { return json::to_compact(event); }
