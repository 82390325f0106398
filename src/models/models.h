#pragma once
// Every record of the data model: sources, projects, traces, graph variables and measures.
// Settings and recordings live beside their stores (stores/settings.h, stores/trace_data.h).

#include "models/measure.h"
#include "models/project.h"
#include "models/source_config.h"
