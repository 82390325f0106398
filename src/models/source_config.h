#pragma once
// The data source of a trace: which kind is in use, and the settings of all four kinds,
// so switching a trace to another kind and back keeps the earlier settings.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/json.h"

// --- Simulator ---------------------------------------------------------------------

struct SinePattern {
    double frequency = 0.0;  // cycles per second
    double amplitude = 0.0;
    double offset = 0.0;
    double phase = 0.0;  // radians
    bool operator==(const SinePattern&) const = default;
};

struct NoisySinePattern {
    double frequency = 0.0;
    double amplitude = 0.0;
    double offset = 0.0;
    double phase = 0.0;
    double noise = 0.0;  // standard deviation of the added normal noise
    bool operator==(const NoisySinePattern&) const = default;
};

struct RandomWalkPattern {
    double volatility = 0.0;
    double offset = 0.0;
    double min = 0.0;
    double max = 0.0;
    bool operator==(const RandomWalkPattern&) const = default;
};

struct SawtoothPattern {
    double frequency = 0.0;
    double amplitude = 0.0;
    double offset = 0.0;
    double phase = 0.0;
    bool operator==(const SawtoothPattern&) const = default;
};

struct StepPattern {
    std::vector<double> levels;
    double min_interval = 0.0;  // seconds
    double max_interval = 0.0;
    bool operator==(const StepPattern&) const = default;
};

struct BooleanPattern {
    double min_interval = 0.0;  // seconds
    double max_interval = 0.0;
    bool operator==(const BooleanPattern&) const = default;
};

constexpr auto json_schema(json::Tag<SinePattern>) {
    return json::struct_variant<SinePattern>("Pattern::Sine", json::required("frequency", &SinePattern::frequency),
                                             json::required("amplitude", &SinePattern::amplitude),
                                             json::required("offset", &SinePattern::offset),
                                             json::required("phase", &SinePattern::phase));
}
constexpr auto json_schema(json::Tag<NoisySinePattern>) {
    return json::struct_variant<NoisySinePattern>(
        "Pattern::NoisySine", json::required("frequency", &NoisySinePattern::frequency),
        json::required("amplitude", &NoisySinePattern::amplitude), json::required("offset", &NoisySinePattern::offset),
        json::required("phase", &NoisySinePattern::phase), json::required("noise", &NoisySinePattern::noise));
}
constexpr auto json_schema(json::Tag<RandomWalkPattern>) {
    return json::struct_variant<RandomWalkPattern>(
        "Pattern::RandomWalk", json::required("volatility", &RandomWalkPattern::volatility),
        json::required("offset", &RandomWalkPattern::offset), json::required("min", &RandomWalkPattern::min),
        json::required("max", &RandomWalkPattern::max));
}
constexpr auto json_schema(json::Tag<SawtoothPattern>) {
    return json::struct_variant<SawtoothPattern>(
        "Pattern::Sawtooth", json::required("frequency", &SawtoothPattern::frequency),
        json::required("amplitude", &SawtoothPattern::amplitude), json::required("offset", &SawtoothPattern::offset),
        json::required("phase", &SawtoothPattern::phase));
}
// The two interval keys keep their underscore, unlike every other key.
constexpr auto json_schema(json::Tag<StepPattern>) {
    return json::struct_variant<StepPattern>("Pattern::Step", json::required("levels", &StepPattern::levels),
                                             json::required("min_interval", &StepPattern::min_interval),
                                             json::required("max_interval", &StepPattern::max_interval));
}
constexpr auto json_schema(json::Tag<BooleanPattern>) {
    return json::struct_variant<BooleanPattern>("Pattern::Boolean",
                                                json::required("min_interval", &BooleanPattern::min_interval),
                                                json::required("max_interval", &BooleanPattern::max_interval));
}

// A simulated waveform; the alternatives stand in the order of their JSON tags
// "sine", "noisySine", "randomWalk", "sawtooth", "step", "boolean".
using Pattern =
    std::variant<SinePattern, NoisySinePattern, RandomWalkPattern, SawtoothPattern, StepPattern, BooleanPattern>;

constexpr auto json_schema(json::Tag<Pattern>) {
    return json::tagged<Pattern>("kind", "Pattern", {"sine", "noisySine", "randomWalk", "sawtooth", "step", "boolean"});
}

struct SimVariableSpec {
    std::string id;
    std::string name;
    std::optional<std::string> measure_id;
    std::string color;
    Pattern pattern;
    bool operator==(const SimVariableSpec&) const = default;
};

constexpr auto json_schema(json::Tag<SimVariableSpec>) {
    return json::record<SimVariableSpec>(
        "SimVariableSpec", json::required("id", &SimVariableSpec::id), json::required("name", &SimVariableSpec::name),
        json::optional("measureId", &SimVariableSpec::measure_id).defaulted(),
        json::required("color", &SimVariableSpec::color), json::required("pattern", &SimVariableSpec::pattern));
}

struct SimConfig {
    std::uint64_t rate_ms = 100;
    std::uint32_t window_secs = 60;
    std::vector<SimVariableSpec> variables;
    bool operator==(const SimConfig&) const = default;
};

constexpr auto json_schema(json::Tag<SimConfig>) {
    return json::record<SimConfig>("SimConfig", json::required("rateMs", &SimConfig::rate_ms),
                                   json::required("windowSecs", &SimConfig::window_secs),
                                   json::required("variables", &SimConfig::variables));
}

// --- TCP telegram device -----------------------------------------------------------

struct TcpVariableSpec {
    std::string id;
    std::string name;
    std::optional<std::string> measure_id;
    std::string color;
    std::string json_path;  // dot path into the telegram, such as "motor.speed" or "axis.0.pos"
    bool operator==(const TcpVariableSpec&) const = default;
};

constexpr auto json_schema(json::Tag<TcpVariableSpec>) {
    return json::record<TcpVariableSpec>(
        "TcpVariableSpec", json::required("id", &TcpVariableSpec::id), json::required("name", &TcpVariableSpec::name),
        json::optional("measureId", &TcpVariableSpec::measure_id).defaulted(),
        json::required("color", &TcpVariableSpec::color), json::required("jsonPath", &TcpVariableSpec::json_path));
}

// Default-constructed, it is the configuration of a new trace.
struct TcpConfig {
    std::string host = "127.0.0.1";
    std::uint16_t port = 9000;
    std::uint64_t rate_ms = 100;
    std::uint32_t window_secs = 60;
    std::uint64_t timeout_ms = 5000;
    std::vector<TcpVariableSpec> variables;
    bool operator==(const TcpConfig&) const = default;
};

// Every key is required: only a missing "tcp" key of the source gives the whole default.
constexpr auto json_schema(json::Tag<TcpConfig>) {
    return json::record<TcpConfig>(
        "TcpConfig", json::required("host", &TcpConfig::host), json::required("port", &TcpConfig::port),
        json::required("rateMs", &TcpConfig::rate_ms), json::required("windowSecs", &TcpConfig::window_secs),
        json::required("timeoutMs", &TcpConfig::timeout_ms), json::required("variables", &TcpConfig::variables));
}

// --- Siemens S7 --------------------------------------------------------------------

enum class S7DataType { Bool, Byte, Word, DWord, Int, DInt, Real };

constexpr auto json_schema(json::Tag<S7DataType>) {
    return json::enumeration<S7DataType>({{S7DataType::Bool, "bool"},
                                          {S7DataType::Byte, "byte"},
                                          {S7DataType::Word, "word"},
                                          {S7DataType::DWord, "dWord"},
                                          {S7DataType::Int, "int"},
                                          {S7DataType::DInt, "dInt"},
                                          {S7DataType::Real, "real"}});
}

struct S7VariableSpec {
    std::string id;
    std::string name;
    std::optional<std::string> measure_id;
    std::string color;
    std::uint16_t db = 0;
    std::uint32_t offset = 0;  // byte offset inside the data block
    std::uint8_t bit = 0;      // only for Bool; the low three bits count
    S7DataType data_type = S7DataType::Bool;
    bool operator==(const S7VariableSpec&) const = default;
};

constexpr auto json_schema(json::Tag<S7VariableSpec>) {
    return json::record<S7VariableSpec>(
        "S7VariableSpec", json::required("id", &S7VariableSpec::id), json::required("name", &S7VariableSpec::name),
        json::optional("measureId", &S7VariableSpec::measure_id).defaulted(),
        json::required("color", &S7VariableSpec::color), json::required("db", &S7VariableSpec::db),
        json::required("offset", &S7VariableSpec::offset), json::required("bit", &S7VariableSpec::bit),
        json::required("dataType", &S7VariableSpec::data_type));
}

// Default-constructed, it is the configuration of a new trace.
struct S7Config {
    std::string host = "127.0.0.1";  // an IP address, checked only when connecting
    std::uint16_t rack = 0;
    std::uint16_t slot = 1;
    std::uint64_t rate_ms = 100;
    std::uint32_t window_secs = 60;
    std::uint64_t timeout_ms = 2000;
    std::vector<S7VariableSpec> variables;
    bool operator==(const S7Config&) const = default;
};

// Every key is required: only a missing "s7" key of the source gives the whole default.
constexpr auto json_schema(json::Tag<S7Config>) {
    return json::record<S7Config>(
        "S7Config", json::required("host", &S7Config::host), json::required("rack", &S7Config::rack),
        json::required("slot", &S7Config::slot), json::required("rateMs", &S7Config::rate_ms),
        json::required("windowSecs", &S7Config::window_secs), json::required("timeoutMs", &S7Config::timeout_ms),
        json::required("variables", &S7Config::variables));
}

// --- OPC UA ------------------------------------------------------------------------

enum class OpcUaReadMode { Poll, Subscribe };

constexpr auto json_schema(json::Tag<OpcUaReadMode>) {
    return json::enumeration<OpcUaReadMode>({{OpcUaReadMode::Poll, "poll"}, {OpcUaReadMode::Subscribe, "subscribe"}});
}

struct OpcUaVariableSpec {
    std::string id;
    std::string name;
    std::optional<std::string> measure_id;
    std::string color;
    std::string node_id;  // standard node id text, parsed only by the source
    bool operator==(const OpcUaVariableSpec&) const = default;
};

constexpr auto json_schema(json::Tag<OpcUaVariableSpec>) {
    return json::record<OpcUaVariableSpec>("OpcUaVariableSpec", json::required("id", &OpcUaVariableSpec::id),
                                           json::required("name", &OpcUaVariableSpec::name),
                                           json::optional("measureId", &OpcUaVariableSpec::measure_id).defaulted(),
                                           json::required("color", &OpcUaVariableSpec::color),
                                           json::required("nodeId", &OpcUaVariableSpec::node_id));
}

// Default-constructed, it is the configuration of a new trace.
struct OpcUaConfig {
    std::string endpoint = "opc.tcp://127.0.0.1:4840";
    OpcUaReadMode read_mode = OpcUaReadMode::Poll;
    std::uint64_t rate_ms = 100;
    std::uint32_t window_secs = 60;
    std::vector<OpcUaVariableSpec> variables;
    bool operator==(const OpcUaConfig&) const = default;
};

constexpr auto json_schema(json::Tag<OpcUaConfig>) {
    return json::record<OpcUaConfig>(
        "OpcUaConfig", json::required("endpoint", &OpcUaConfig::endpoint),
        json::defaulted("readMode", &OpcUaConfig::read_mode), json::required("rateMs", &OpcUaConfig::rate_ms),
        json::required("windowSecs", &OpcUaConfig::window_secs), json::required("variables", &OpcUaConfig::variables));
}

// --- The source of a trace ---------------------------------------------------------

enum class SourceKind { Sim, Tcp, S7, OpcUa };

constexpr auto json_schema(json::Tag<SourceKind>) {
    return json::enumeration<SourceKind>(
        {{SourceKind::Sim, "sim"}, {SourceKind::Tcp, "tcp"}, {SourceKind::S7, "s7"}, {SourceKind::OpcUa, "opcUa"}});
}

namespace models {
// Seven signals of a small process plant, so a new trace streams without any setup.
SimConfig default_sim_config();
}  // namespace models

// Default-constructed, it is the source of a new trace: the simulator with its demo signals.
struct SourceConfig {
    SourceKind kind = SourceKind::Sim;
    SimConfig sim = models::default_sim_config();
    TcpConfig tcp;
    S7Config s7;
    OpcUaConfig opcua;
    bool operator==(const SourceConfig&) const = default;
};

// The OPC UA settings sit under "opcua" in lower case, while the kind's text is "opcUa".
constexpr auto json_schema(json::Tag<SourceConfig>) {
    return json::record<SourceConfig>(
        "SourceConfig", json::required("kind", &SourceConfig::kind), json::defaulted("sim", &SourceConfig::sim),
        json::defaulted("tcp", &SourceConfig::tcp), json::defaulted("s7", &SourceConfig::s7),
        json::defaulted("opcua", &SourceConfig::opcua));
}

namespace models {
// Calls `use` with the configuration that the source's kind selects: the one place that maps
// a kind to its settings. A kind outside the enumeration, which parsing never yields, selects
// the simulator.
template <class Use>
decltype(auto) with_selected_config(const SourceConfig& source, Use&& use) {
    switch (source.kind) {
    case SourceKind::Tcp: return use(source.tcp);
    case SourceKind::S7: return use(source.s7);
    case SourceKind::OpcUa: return use(source.opcua);
    case SourceKind::Sim: break;
    }
    return use(source.sim);
}
}  // namespace models
